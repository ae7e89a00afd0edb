#pragma once
// What the settings storage needs from the rest of the program, passed in by the caller:
// the program folder (defaults of folder settings), the server's current printer, the
// process-wide currency names of the amounts in words, and where to write log lines.
#include <array>
#include <functional>
#include <optional>
#include <string>

using TCurrencyNameList = std::array<std::string, 5>;  // [1]..[4]; [0] unused

struct TSettingsContext {
  // Program folder with a trailing "/"; empty = the library's ProgramDir().
  std::string ProgramDir;
  // Index of the server's current printer; nullopt when the printer list cannot be read
  // (the printer settings are then not loaded). Unset = the first printer.
  std::function<std::optional<int>()> CurrentPrinterIndex;
  // The process-wide currency names: read by the saver, replaced by the loader. Unset:
  // the saver writes the built-in names and the loader keeps what it read to itself.
  std::function<TCurrencyNameList()> GetCurrNames;
  std::function<void(const TCurrencyNameList&)> SetCurrNames;
  // One line of the log. Unset = the program log.
  std::function<void(const std::string&)> Log;
  // Outgoing mail server of a new installation.
  std::string DefaultMailHost = "smtp.gmail.com";
};
