#pragma once
// Reading a data collector's file into a stocktaking: one scanned code and a counted
// quantity per line, optionally an expiry month or batch and a batch or expiry, separated
// by ",". Codes that cannot be placed are counted as rejected and written to the
// stocktaking's log; a counted key (item, batch, expiry) already on the stocktaking gets
// the quantity added, another becomes a new line in the item's counting unit.
#include <functional>
#include <string>

struct TStocktakingImportResult {
  bool Ok = true;
  int Read = 0;      // lines processed (blank lines and empty codes are not)
  int Rejected = 0;  // lines with no quantity or a code that names no item
  std::string Error;  // why a line ended the import (Ok false)
};

// Imports Text into the stocktaking (Store_id, Trans_id) on the session's connection,
// inside the caller's unit of work: a line that ends the import (a quantity that is not a
// number, a write that fails) leaves the whole run to be rolled back, and the error names
// the line. Rejected codes are appended to LogPath as "Barcode:" + code + ",StrLine:" +
// line. Progress hears "Reset:<lines>" once and "Update:1" per line.
TStocktakingImportResult ImportCollectorText(int Store_id, int Trans_id, const std::string& Text,
                                             const std::string& LogPath,
                                             const std::function<void(const std::string&)>& Progress = {});

// The log file of a stocktaking: "<store>_<number>.Tx11t" in Folder.
std::string CollectorLogPath(const std::string& Folder, int Store_id, int Trans_id);
