#include "foundation/session/SessionTempFolder.h"

namespace {

// A session id names one folder: nothing that could climb out of Temp/.
bool usableId(const std::string& id) {
  if (id.empty() || id == "." || id == "..") return false;
  return id.find('/') == std::string::npos && id.find('\\') == std::string::npos &&
         id.find('\0') == std::string::npos;
}

}  // namespace

std::string SessionTempFolder(const std::string& filesFolder, const std::string& sessionId) {
  if (filesFolder.empty() || !usableId(sessionId)) return {};
  std::string dir = filesFolder;
  if (dir.back() != '/') dir += '/';
  return dir + "Temp/" + sessionId + "/";
}
