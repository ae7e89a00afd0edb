/*
 * Keeps the installed printer source under a lock and asks it afresh for each list or lookup.
 */
#include "frame/reports/ServerPrinters.h"

#include <mutex>

namespace {
std::mutex sourceLock;
std::function<std::vector<std::string>()> printerSource;
}  // namespace

void SetServerPrinterSource(std::function<std::vector<std::string>()> source) {
  std::lock_guard lk(sourceLock);
  printerSource = std::move(source);
}

std::vector<std::string> ServerPrinterNames() {
  std::function<std::vector<std::string>()> source;
  {
    std::lock_guard lk(sourceLock);
    source = printerSource;
  }
  return source ? source() : std::vector<std::string>{};
}

std::string ServerPrinterAt(int index) {
  // One copy of the list serves both the range test and the lookup, so a changing source cannot
  // put the index out of range.
  const std::vector<std::string> names = ServerPrinterNames();
  if (index >= 0 && static_cast<std::size_t>(index) < names.size()) return names[static_cast<std::size_t>(index)];
  return names.empty() ? std::string() : names.front();
}
