/*
 * Answers the main form's questions about the login from the session's shared user record; with no
 * user, the name is empty and the customer test false.
 */
#include "frame/mainform/MainFormLogin.h"

#include "foundation/session/UniMainModule.h"
#include "frame/security/SecRecords.h"
#include "frame/security/UserSecurity.h"
#include "frame/login/SecLogin.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"

void ShowLoginDialog(std::function<void(int)> done) {
  TSecLogin& login = GetSecLoginForm();
  // A closed login form reports a cancel at once, so the caller's callback still runs, before this
  // function returns.
  if (login.closed()) {
    if (done) done(ui::mrCancel);
    return;
  }
  login.ShowModal(std::move(done));
}

int LoggedInUserId() { return SessionUserId(); }

std::string LoggedInUserName() {
  const TzSecUserInfo* u = SessionUser();
  return u ? u->User_name : std::string();
}

bool LoggedInIsCustomer() {
  const TzSecUserInfo* u = SessionUser();
  return u && u->ISCustomer;
}

void ClearLoggedInUser() {
  TUniMainModule* m = UniMainModule();
  if (!m) return;
  // The record is blanked in place and stays allocated, while the rights service is dropped.
  if (m->UserInfo) m->UserInfo->Clear();
  m->UserSecurity.reset();
  if (ui::Session* s = ui::Session::current()) s->setLoggedIn(false);
}

bool UserHasPermission(const std::string& key, const std::string& operation) {
  return HasPermission(key, operation);
}
