/*
 * Puts a logged-in test session in front of the master screens. The constructor registers the
 * screens once, then, if the engine is available, gives the session's module the details of user 2
 * and fresh setup data. A second browser gets its own module and connection on the same database,
 * and its units of work end on that connection. The message helpers read and answer the dialogs a
 * session has gathered, so a test takes the messages of one step before starting the next.
 */
#include "MasterSession.h"

#include "foundation/settings/AppSetupData.h"
#include "frame/security/Registries.h"
#include "masters/MasterScreens.h"

namespace masterstest {

namespace {
void RegisterOnce() {
  // The static's initializer runs once per process, however many sessions the tests create.
  static const bool done = [] {
    RegisterMasterScreens();
    return true;
  }();
  (void)done;
}
}  // namespace

namespace {
void LogIn(TUniMainModule& m, int id, std::vector<TzSecUsersFormPreviliges> rights) {
  auto u = std::make_shared<TzSecUserInfo>();
  u->User_ID = id;
  u->Parent_ID = 1;
  u->User_name = "User " + std::to_string(id);
  DecodePrivilegeFlags(63, *u);
  u->UserRights = std::move(rights);
  m.UserInfo = u;
  m.SetupData = std::make_shared<TAppSetupDataRec>();
}
}  // namespace

MasterSession::MasterSession(Engine e, Options o) : s(e, "10.0.0.1", o.arabic) {
  RegisterOnce();
  if (s.available()) LogIn(*s.module, 2, std::move(o.rights));
}

std::unique_ptr<ui::testing::TestSession> MasterSession::anotherBrowser() {
  // Shared by the factory, which fills it, and the unit-of-work callbacks, which read it after
  // this function has returned.
  auto module = std::make_shared<TUniMainModule*>(nullptr);
  auto t = std::make_unique<ui::testing::TestSession>(
      [this, module](ui::Session& session) {
        auto m = std::make_shared<TUniMainModule>(&session);
        m->Conn = std::make_shared<Tx11AdoConnection>(s.db.openAnother());
        m->AppPath = s.db.dir();
        LogIn(*m, 3, {});
        *module = m.get();
        return std::shared_ptr<void>(m);
      },
      ui::ClientInfo{"10.0.0.2", "test", false});
  auto end = [module](bool commit) {
    db::Connection* c = (*module)->Conn->Db();
    // With no unit of work open, ending one does nothing.
    if (c->inUnitOfWork()) commit ? c->commit() : c->rollback();
  };
  ui::UnitOfWork uow;
  uow.commit = [end](ui::Session&) { end(true); };
  uow.rollback = [end](ui::Session&) { end(false); };
  t->session().setUnitOfWork(std::move(uow));
  return t;
}

void MasterSession::CallProcByName(const std::string& action) { CallProc(action); }

std::vector<std::string> MasterSession::takeMessages() {
  std::vector<std::string> m;
  for (const auto& d : t().dialogs())
    if (d.kind != "confirm" && d.kind != "prompt") m.push_back(d.text);
  for (const auto& d : t().openDialogs())
    if (d.kind != "confirm" && d.kind != "prompt") t().answer(d.id, ui::mrOk);
  // Without this the next call would return the same texts again.
  t().clearMessages();
  return m;
}

bool MasterSession::answer(int result, const std::string& value) {
  const auto open = t().openDialogs();
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if (it->kind == "confirm" || it->kind == "prompt") return t().answer(it->id, result, value).ok();
  return false;
}

void MasterSession::changeUser(int id) {
  t().run([&] {
    // Changed in place, so the module keeps the same user object; id 0 leaves it cleared.
    TzSecUserInfo& u = *s.module->UserInfo;
    u.Clear();
    if (id != 0) {
      u.User_ID = id;
      u.Parent_ID = 1;
      u.User_name = "Other";
    }
  });
}

std::vector<std::string> Column(db::Dataset& ds, const std::string& field) {
  std::vector<std::string> out;
  for (int i = 0; i < ds.RecordCount(); ++i) out.push_back(ds.DisplayTextAt(i, ds.FieldByName(field).Index()));
  return out;
}

std::string EngineName(const ::testing::TestParamInfo<Engine>& info) { return settingstest::EngineName(info.param); }

}  // namespace masterstest
