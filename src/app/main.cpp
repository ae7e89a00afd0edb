// The program's entry: see Program.h.
#include "app/Program.h"

int main(int /*argc*/, char** argv) { return RunKestrum(argv); }
