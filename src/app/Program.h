#pragma once
// The whole program as one call, for the program's entry and for test programs that add a
// screen of their own. registerFirst runs before the program's own registrations, so a
// name it registers is the one CallProc finds.
#include <functional>

int RunKestrum(char** argv, const std::function<void()>& registerFirst = {});
