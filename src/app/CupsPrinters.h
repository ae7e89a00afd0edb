#pragma once
// The print queues of the server's print system, as "lpstat -e" lists them.
#include <string>
#include <vector>

// One queue name per line of the command's output; empty when "lpstat" is not installed,
// fails or does not finish within a few seconds. The command runs without a shell.
std::vector<std::string> CupsPrinterNames();

// The lines "program args..." writes to its standard output, when program is found on
// PATH, runs and exits with status 0 within timeoutMs; otherwise nothing. Blank lines and
// trailing spaces are dropped.
std::vector<std::string> CommandOutputLines(const std::vector<std::string>& argv, int timeoutMs);
