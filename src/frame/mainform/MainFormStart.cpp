#include <mutex>

#include "foundation/routines/Messages.h"
#include "frame/login/SecLogin.h"
#include "frame/mainform/MainForm.h"
#include "frame/mainform/SessionDatabase.h"
#include "frame/security/Registries.h"
#include "platform/ui/SessionManager.h"

void InstallMainFormStart(ui::SessionManager& sessions) {
  // The recalculation command's rights are given under this key.
  static std::once_flag registered;
  std::call_once(registered, [] {
    RegisterScreen("Recalc_Ledger", "Recalc items ledger", "اعادة حساب ارصدة الاصناف");
  });
  // The login may be the first screen that needs the database: it opens it the same way.
  TSecLogin::SetDatabaseOpener([] {
    const schema::Outcome opened = OpenSessionDatabase();
    if (!opened.ok) ShowErrorMsg(nullptr, opened.Text(SessionIsRTL()));
    return opened.ok;
  });
  sessions.setStartHook([](ui::Session&) { MainForm().Show(); });
}
