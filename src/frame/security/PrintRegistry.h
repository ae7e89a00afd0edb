#pragma once
// The prints of rows and documents, by name: a screen's Print button calls its print
// through this list with the keys of the row or document it shows (a bank's id; a
// document's store and number), so a screen never names the print's class and a print
// built later comes alive without touching the screen. Filled at start-up like the
// procedure list; names compare without regard to ASCII letter case and the first of two
// equal names is the one called.
#include <functional>
#include <string>

#include "platform/db/Value.h"

// Receives the keys in the order the print's registration documents.
using TPrintProc = std::function<void(const db::Params& Keys)>;

void RegisterPrint(const std::string& Name, TPrintProc Proc);
// Runs the print registered under Name with the keys. An unknown name shows
// NotRegisteredText (Registries.h) and returns normally, as CallProc does. The print's own
// aborts pass through.
void CallPrint(const std::string& Name, const db::Params& Keys);
bool PrintRegistered(const std::string& Name);
