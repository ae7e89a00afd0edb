// The program with the test document screen behind the main form's sales invoice button
// (registered before the program's own screens, so the button opens it), for the browser
// test of the document frame.
#include "TestDocument.h"
#include "app/Program.h"

int main(int /*argc*/, char** argv) { return RunKestrum(argv, [] { RegisterTestDocument("SalesInvoice"); }); }
