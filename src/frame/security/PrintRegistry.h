#pragma once
// The print routines of documents and master rows, by name: a screen's Print button calls
// its routine with the keys of the current row or document (a document's store and number,
// a bank's number ...), without knowing the class that prints. The routines register at
// start-up; a name nobody registered answers like CallProc: "The specified procedure
// [Name] not registered.", and the event goes on.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/Value.h"

using TPrintKeys = std::vector<db::Value>;
using TPrintProc = std::function<void(const TPrintKeys& Keys)>;

void RegisterPrintProc(const std::string& Name, TPrintProc Proc);
// Runs the first routine of that name (ASCII letter case ignored) with the keys.
void CallPrintProc(const std::string& Name, const TPrintKeys& Keys);
bool PrintProcRegistered(const std::string& Name);
