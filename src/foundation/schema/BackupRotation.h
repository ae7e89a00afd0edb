#pragma once
// Backup files are named by their date, "yymmdd.bak", in the backup folder. After a new
// backup is written the folder keeps the newest copies only.
#include <string>
#include <vector>

namespace schema {

// The backup files of a folder (six digits + ".bak", any letter case), newest first.
std::vector<std::string> ListBackupFiles(const std::string& folder);

// Deletes every backup but the newest `keep` (at least one is always kept). Answers the
// names deleted; a file that cannot be deleted stops the walk and is reported in
// `error` when given.
std::vector<std::string> RotateBackupFiles(const std::string& folder, int keep, std::string* error = nullptr);

}  // namespace schema
