#pragma once
// A headless browser on a fresh database with the shop's pages registered: a visitor (no
// user), a web customer or a staff user, a stock engine, a few items in two stores.
#include <memory>
#include <string>

#include "engines/stock/Stock.h"
#include "foundation/session/SecUserInfo.h"
#include "foundation/settings/AppSetupData.h"
#include "masters/MasterSession.h"

namespace shoptest {

using masterstest::MasterSession;

class Shop {
 public:
  explicit Shop(settingstest::Engine e = settingstest::Engine::Sqlite, bool arabic = false);
  bool available() const { return s.available(); }
  ui::testing::TestSession& t() { return s.t(); }
  TUniMainModule& module() { return *s.s.module; }
  TAppSetupDataRec& setup() { return *module().SetupData; }

  // Nobody logged in.
  void visitor();
  // Staff user 2 logged in with these rights (none given: every right).
  void staff(std::vector<TzSecUsersFormPreviliges> rights = {});
  // Customer id logged in, shopping in the store.
  void customer(int id, int store);
  // Items P1 (web price 10, box of 12 "Box") and P2 (web price 100), stores 1 and 2.
  void items();
  void stock(int store, const std::string& item, const std::string& qty, int batch = 1);
  // A customer row with a login (password "pass-1234").
  void customerRow(int id, const std::string& name, const std::string& user, bool enabled, bool approved,
                   bool active, int expireDate = 0);

  MasterSession s;
};

}  // namespace shoptest
