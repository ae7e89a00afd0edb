/*
 * Builds the log's path from a files folder and appends lines to it, for a given folder or the
 * current session's.
 */
#include "foundation/routines/OperationLog.h"

#include <cerrno>
#include <system_error>

#include "foundation/library/AppLog.h"
#include "foundation/session/UniMainModule.h"

std::string OperationLogFile(const std::string& filesFolder) {
  if (filesFolder.empty() || filesFolder.back() == '/') return filesFolder + "Dravik.LOG";
  return filesFolder + "/Dravik.LOG";
}

void WriteLogIn(const std::string& filesFolder, const std::string& Text) {
  AppendLogLine(OperationLogFile(filesFolder), Text);
}

void WriteLog(const std::string& Text) {
  const TUniMainModule* module = UniMainModule();
  // An empty AppPath is refused here, since OperationLogFile would turn it into a bare relative
  // file name.
  if (module == nullptr || module->AppPath.empty())
    throw std::system_error(ENOENT, std::generic_category(), "no files folder for the operation log");
  WriteLogIn(module->AppPath, Text);
}
