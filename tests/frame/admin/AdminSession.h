#pragma once
// A headless session on a fresh SQLite database (group 1 "Admins", user 2 "Admin"),
// logged in as an administrator whose administration and screen rights each test can
// narrow, with the administration screen keys registered.
#include <memory>
#include <string>
#include <vector>

#include "frame/security/SecRecords.h"
#include "frame/security/SecuritySession.h"

namespace admintest {

class AdminSession {
 public:
  // Features: the logged-in user's administration rights (bits); rights: screen rights.
  // engine: the database's (SQLite unless a test asks for PostgreSQL).
  explicit AdminSession(int features = 4095, std::vector<TzSecUsersFormPreviliges> rights = {},
                        bool arabic = false, sectest::Engine engine = sectest::Engine::Sqlite);

  ui::testing::TestSession& t() { return *s.t; }
  void exec(const std::string& sql, const db::Params& params = {}) { s.exec(sql, params); }
  db::Value scalar(const std::string& sql, const db::Params& params = {}) { return s.scalar(sql, params); }
  int count(const std::string& sql, const db::Params& params = {}) {
    return static_cast<int>(scalar(sql, params).AsInteger());
  }
  // A user row under a group.
  void addUser(int id, int group, const std::string& name, int features = 4095);
  // The session's open instance of F, or null.
  template <class F>
  F* form() {
    ui::Form* f = t().session().formOfType(typeid(F));
    return f && !f->closed() ? static_cast<F*>(f) : nullptr;
  }
  // Texts of the message boxes shown since the last call (answering those still open).
  std::vector<std::string> takeMessages();

  sectest::SecSession s;
};

using sectest::Right;

}  // namespace admintest
