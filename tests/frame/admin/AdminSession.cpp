/*
 * Prepares the session the administration tests run in. The constructor registers the screens,
 * then puts a user record straight into the session's module, so no login takes place. The helpers
 * add user rows and collect message texts.
 */
#include "AdminSession.h"

#include "frame/admin/AdminServices.h"
#include "frame/security/Registries.h"
#include "platform/ui/MessageBox.h"

namespace admintest {

namespace {
void RegisterOnce() {
  // The static's initializer runs once per process, however many sessions are built.
  static const bool done = [] {
    RegisterAdminScreens();
    RegisterScreen("Items_Edit", "Items", "الأصناف");
    return true;
  }();
  (void)done;
}
}  // namespace

AdminSession::AdminSession(int features, std::vector<TzSecUsersFormPreviliges> rights, bool arabic,
                           sectest::Engine engine)
    : s(engine, "10.0.0.1", arabic) {
  RegisterOnce();
  auto u = std::make_shared<TzSecUserInfo>();
  u->User_ID = 2;
  u->Parent_ID = 1;
  u->User_name = "Admin";
  DecodePrivilegeFlags(features, *u);
  u->UserRights = std::move(rights);
  s.module->UserInfo = u;
}

void AdminSession::addUser(int id, int group, const std::string& name, int features) {
  exec("Insert Into secUsers (User_id, Parent_id, User_name, Features) Values (?, ?, ?, ?)",
       {id, group, name, features});
}

std::vector<std::string> AdminSession::takeMessages() {
  auto m = t().messages();
  // Questions and prompts stay open, because the test itself has to answer them.
  for (const auto& d : t().openDialogs())
    if (d.kind != "confirm" && d.kind != "prompt") t().answer(d.id, ui::mrOk);
  t().clearMessages();
  return m;
}

}  // namespace admintest
