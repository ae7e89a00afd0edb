// Converters that need the current session's files folder.
#include "foundation/routines/Converters.h"
#include "foundation/session/UniMainModule.h"

std::string NewFileNameInFolder(const std::string& SubFolder, const std::string& Ext) {
  const TUniMainModule* module = UniMainModule();
  if (module == nullptr || module->AppPath.empty()) return {};
  return NewFileNameInFolder(module->AppPath, SubFolder, Ext);
}
