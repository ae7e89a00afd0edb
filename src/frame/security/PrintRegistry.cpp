/*
 * Keeps a process-wide list of named print procedures behind a reader-writer lock, and looks names
 * up in registration order.
 */
#include "frame/security/PrintRegistry.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

#include "foundation/routines/Messages.h"
#include "frame/security/Registries.h"
#include "platform/ui/Component.h"

namespace {

struct PrintEntry {
  std::string name;
  TPrintProc proc;
};

std::shared_mutex printMutex;

// Built on first use, so a registration during static initialisation finds a constructed list.
std::vector<PrintEntry>& prints() {
  static std::vector<PrintEntry> list;
  return list;
}

// Returns a copy, which stays callable after the lock is released. An empty function means not
// found.
TPrintProc find(const std::string& name) {
  std::shared_lock lk(printMutex);
  for (const auto& p : prints())
    if (ui::SameTextCI(p.name, name)) return p.proc;
  return {};
}

}  // namespace

void RegisterPrint(const std::string& Name, TPrintProc Proc) {
  std::unique_lock lk(printMutex);
  prints().push_back({Name, std::move(Proc)});
}

bool PrintRegistered(const std::string& Name) { return static_cast<bool>(find(Name)); }

void CallPrint(const std::string& Name, const db::Params& Keys) {
  TPrintProc proc = find(Name);
  if (!proc) {
    ShowErrorMsg(nullptr, NotRegisteredText(Name));
    return;
  }
  proc(Keys);  // outside the lock: a print may look names up itself
}
