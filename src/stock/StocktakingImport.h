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
  bool Resumed = false;  // the same file's import had stopped part way: it went on there
  bool Stopped = false;  // not Ok after part of the file was written (Error says how to go on)
  std::string Error;  // why the import ended (Ok false)
};

// Imports Text into the stocktaking (Store_id, Trans_id) on the session's connection, as a
// long task. The whole file is read and each of its lines placed first, writing nothing: a
// line that cannot be read (a quantity that is not a number, a batch past its column) refuses
// the file whole, naming the line. Then the counted keys are written a slice at a time in the
// order of their key, each slice a unit of its own, so other sessions' saves go through
// between two slices. The run marks its sheet (frame/data/TaskMarks.h) with the file and the
// last key written: an import cut short (the server stopped, a write refused) is said when the
// screen opens, and the same file read again goes on after that key, so no count is added
// twice; any other file is read from its start. Rejected codes are appended to LogPath as
// "Barcode:" + code + ",StrLine:" + line, once per file. Progress hears "Reset:<lines +
// keys>" once, "Update:1" per line read and "Update:<keys>" per slice written.
TStocktakingImportResult ImportCollectorText(int Store_id, int Trans_id, const std::string& Text,
                                             const std::string& LogPath,
                                             const std::function<void(const std::string&)>& Progress = {});

// The name of a sheet's import among the long tasks' marks.
std::string CollectorImportTaskName(int Store_id, int Trans_id);
// Said on the sheet when an import of it was cut short, in the session's language.
std::string CollectorImportCutText();

// The log file of a stocktaking: "<store>_<number>.Tx11t" in Folder.
std::string CollectorLogPath(const std::string& Folder, int Store_id, int Trans_id);
