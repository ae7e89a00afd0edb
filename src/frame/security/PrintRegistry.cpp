#include "frame/security/PrintRegistry.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

#include "foundation/routines/Messages.h"
#include "platform/ui/Component.h"

namespace {

struct TPrintEntry {
  std::string Name;
  TPrintProc Proc;
};

std::shared_mutex printMutex;

std::vector<TPrintEntry>& printList() {
  static std::vector<TPrintEntry> list;
  return list;
}

TPrintProc find(const std::string& name) {
  std::shared_lock lk(printMutex);
  for (const auto& e : printList())
    if (ui::SameTextCI(e.Name, name)) return e.Proc;
  return {};
}

}  // namespace

void RegisterPrintProc(const std::string& Name, TPrintProc Proc) {
  std::unique_lock lk(printMutex);
  printList().push_back({Name, std::move(Proc)});
}

bool PrintProcRegistered(const std::string& Name) { return static_cast<bool>(find(Name)); }

void CallPrintProc(const std::string& Name, const TPrintKeys& Keys) {
  TPrintProc proc = find(Name);
  if (!proc) {
    ShowErrorMsg(nullptr, "The specified procedure [" + Name + "] not registered.");
    return;
  }
  proc(Keys);  // outside the lock: a print may look names up itself
}
