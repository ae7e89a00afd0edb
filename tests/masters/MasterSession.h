#pragma once
// A headless session on a fresh Kestrum database (either engine), logged in as user 2 with
// the screen rights a test gives (none given: every right), the master screens
// registered. Helpers open a screen, read its rows and answer its dialogs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/security/SecRecords.h"
#include "frame/security/SecuritySession.h"
#include "masters/frame/MasterForm.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"

namespace masterstest {

using settingstest::Engine;

struct Options {
  std::vector<TzSecUsersFormPreviliges> rights{};
  bool arabic = false;
};

class MasterSession {
 public:
  explicit MasterSession(Engine e = Engine::Sqlite, Options o = {});
  bool available() const { return s.available(); }

  ui::testing::TestSession& t() { return *s.t; }
  void exec(const std::string& sql, const db::Params& params = {}) { s.exec(sql, params); }
  db::Value scalar(const std::string& sql, const db::Params& params = {}) { return s.scalar(sql, params); }
  int count(const std::string& sql, const db::Params& params = {}) {
    return static_cast<int>(scalar(sql, params).AsInteger());
  }

  // Runs the registered opener of the action; the open instance of F, or null.
  template <class F>
  F* open(const std::string& action) {
    t().run([&] { CallProcByName(action); });
    return form<F>();
  }
  template <class F>
  F* form() {
    ui::Form* f = t().session().formOfType(typeid(F));
    return f && !f->closed() ? static_cast<F*>(f) : nullptr;
  }

  // Texts of the message boxes (not questions or prompts) shown since the last call; those
  // still open are answered.
  std::vector<std::string> takeMessages();
  // Answers the last open question or prompt; false when none is open.
  bool answer(int result, const std::string& value = {});
  // Another user (id) logs in on this browser, or nobody (0).
  void changeUser(int id);
  // A second browser on the same database, with its own connection, logged in as user 3.
  std::unique_ptr<ui::testing::TestSession> anotherBrowser();

  sectest::SecSession s;

 private:
  static void CallProcByName(const std::string& action);
};

using sectest::Right;

// The values of one column of a dataset, in its order (the cursor is kept).
std::vector<std::string> Column(db::Dataset& ds, const std::string& field);

// Runs a test on SQLite and, when KESTRUM_PG_DSN is set, on PostgreSQL.
using BothEngines = sectest::BothEngines;
std::string EngineName(const ::testing::TestParamInfo<Engine>& info);

}  // namespace masterstest
