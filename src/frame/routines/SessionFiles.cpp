// Converters that need the current session's files folder.
#include "foundation/session/UniMainModule.h"
#include "frame/routines/Converters.h"

std::string NewFileNameInFolder(const std::string& SubFolder, const std::string& Ext) {
  const TUniMainModule* module = UniMainModule();
  if (module == nullptr || module->AppPath.empty()) return {};
  return NewFileNameInFolder(module->AppPath, SubFolder, Ext);
}
