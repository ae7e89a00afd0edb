#pragma once
// The server's printers by index, as the printer numbers of the settings count them. The
// program installs the source (the print system's queue list); without one the server has
// no printers.
#include <functional>
#include <string>
#include <vector>

std::vector<std::string> ServerPrinterNames();
void SetServerPrinterSource(std::function<std::vector<std::string>()> source);

// The printer at index; the first printer when there is no such index; "" when the server
// has no printer at all.
std::string ServerPrinterAt(int index);
