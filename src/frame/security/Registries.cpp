/*
 * Holds two process-wide lists, procedures by name and screen titles by key, under one
 * reader-writer lock. Registration appends under the exclusive lock, and lookups scan from the
 * front under the shared one, so the earliest entry wins. Procedures run, and lists are handed
 * out, as copies that need no lock afterwards.
 */
#include "frame/security/Registries.h"

#include <mutex>
#include <shared_mutex>

#include "foundation/routines/Messages.h"
#include "foundation/session/SecUserInfo.h"
#include "frame/security/SecRecords.h"

namespace {

// Registration happens at start-up only, but a lock costs nothing here and keeps a late
// registration (a test, a plug-in) from racing a session that reads the lists.
std::shared_mutex registryMutex;

// Callers must hold registryMutex while they use the returned reference.
std::vector<ProcListItemRec>& procList() {
  static std::vector<ProcListItemRec> list;
  return list;
}

std::vector<TScreen_List>& screenList() {
  static std::vector<TScreen_List> list;
  return list;
}

bool SameTextAscii(const std::string& a, const std::string& b) {
  // Equal length is checked first, so the loop may index both strings by i.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Folds ASCII letters only, independent of the locale: 'b' becomes 'B', while the bytes of an
    // Arabic name are compared unchanged.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

void RegisterProc(const std::string& Name, TProcPtr Proc) {
  std::unique_lock lk(registryMutex);
  procList().push_back({Name, std::move(Proc), false});
}

void RegisterCustomerProc(const std::string& Name, TProcPtr Proc) {
  std::unique_lock lk(registryMutex);
  // The true sets ForCustomers, which CallProc tests before it runs the procedure.
  procList().push_back({Name, std::move(Proc), true});
}

bool ProcRegistered(const std::string& Name) {
  std::shared_lock lk(registryMutex);
  for (const auto& p : procList())
    if (SameTextAscii(p.Proc_Name, Name)) return true;
  return false;
}

void CallProc(const std::string& Name) {
  TProcPtr proc;
  bool forCustomers = false;
  {
    // The inner block ends the shared lock before the procedure runs. The function and its flag
    // are copied out, because a later push_back may move the entries.
    std::shared_lock lk(registryMutex);
    for (const auto& p : procList()) {
      if (SameTextAscii(p.Proc_Name, Name)) {
        proc = p.Proc_Ptr;
        forCustomers = p.ForCustomers;
        break;
      }
    }
  }
  // A web customer reaches the shop's pages only.
  if (proc && !forCustomers) {
    // A customer's call ends here without a message. An unregistered name does not enter this
    // branch and gets the message below, for customers too.
    const TzSecUserInfo* u = SessionUser();
    if (u && u->ISCustomer) return;
  }
  // An entry registered with an empty function is answered like an unknown name.
  if (!proc) {
    ShowErrorMsg(nullptr, NotRegisteredText(Name));
    return;
  }
  proc();  // outside the lock: a procedure may look names up itself
}

std::string NotRegisteredText(const std::string& Name) {
  return LangText("الإجراء المحدد [" + Name + "] غير مسجل.", "The specified procedure [" + Name + "] not registered.");
}

void RegisterScreen(const std::string& Key, const std::string& EnglishTitle, const std::string& ArabicTitle) {
  std::unique_lock lk(registryMutex);
  screenList().push_back({Key, EnglishTitle, ArabicTitle});
}

void GetScreenName(const std::string& Key, std::string& Name) {
  // Cleared before the search so that an unknown key yields "". Key and Name must therefore be
  // different strings.
  Name.clear();
  std::shared_lock lk(registryMutex);
  for (const auto& s : screenList()) {
    // Unlike procedure names, keys are compared with their letter case.
    if (s.Key == Key) {
      Name = SessionIsRTL() ? s.ScreenNameA : s.ScreenNameE;
      return;
    }
  }
}

std::string GetScreenName(const std::string& Key) {
  std::string n;
  GetScreenName(Key, n);
  return n;
}

std::vector<TScreen_List> ScreenList() {
  std::shared_lock lk(registryMutex);
  // The copy is made while the lock is still held.
  return screenList();
}

std::vector<std::string> ProcNames() {
  std::shared_lock lk(registryMutex);
  std::vector<std::string> names;
  names.reserve(procList().size());
  for (const auto& p : procList()) names.push_back(p.Proc_Name);
  return names;
}
