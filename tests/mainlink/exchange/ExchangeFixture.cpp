/*
 * Opens the databases the package tests run on and turns query results into text that can be
 * compared across engines. The SetUp methods build a Side for each database kind the test
 * parameter names, or skip the test when PostgreSQL is needed but not configured. A Side creates
 * its session only if its database is available, and most of its accessors go through that
 * session, so SetUp asserts availability before a test body runs.
 */
#include "ExchangeFixture.h"

#include <cstdlib>

namespace exchangetest {

bool PgAvailable() {
  const char* v = std::getenv("KESTRUM_PG_DSN");
  // A variable that is set but empty counts as not configured.
  return v && *v;
}

std::string KindName(db::Kind k) { return k == db::Kind::Sqlite ? "Sqlite" : "Postgres"; }

Side::Side(db::Kind kind) : database_(kind) {
  if (database_.available()) s_ = std::make_unique<stocktest::StockSession>(database_);
}

void Side::holds(const std::vector<int>& stores, const std::vector<std::string>& items) {
  for (const int store : stores)
    exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE, Is_Main_store, Is_Expiry_store) VALUES (?, ?, ?, 0, 0)",
         {store, "مستودع " + std::to_string(store), "Store " + std::to_string(store)});
  // Units are added only to an empty table, so a test's own units stay; the stores above are
  // inserted without such a check.
  if (!items.empty() && scalar("SELECT Count(*) FROM LUnit").AsInteger() == 0)
    exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'شريط', 'Strip')");
  for (const std::string& item : items) s_->item(item, "Item " + item);
}

std::string RowsText(db::Connection& c, const std::string& select, const db::Params& p) {
  const auto r = c.query(select, p);
  EXPECT_TRUE(r.ok) << r.error << "\n" << select;
  std::string out;
  for (const auto& row : r.rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      const db::Value& v = row[i];
      out += i ? "|" : "";
      // Numbers pass through one decimal type, so 2.5 reads the same from either engine.
      out += v.isNull() ? "NULL" : v.isNumber() ? v.AsCurrency().toString() : v.AsString();
    }
    out += "\n";
  }
  return out;
}

std::string Side::rows(const std::string& select, const db::Params& p) { return RowsText(conn(), select, p); }

db::Value Side::scalar(const std::string& select, const db::Params& p) {
  const auto r = conn().query(select, p);
  EXPECT_TRUE(r.ok) << r.error << "\n" << select;
  return r.ok ? r.scalar() : db::Value();
}

std::string DirectionName(const testing::TestParamInfo<Direction>& info) {
  return KindName(info.param.from) + "To" + KindName(info.param.to);
}

std::string OneSideName(const testing::TestParamInfo<db::Kind>& info) { return KindName(info.param); }

void TwoSides::SetUp() {
  // Both directions involve PostgreSQL, so without it nothing is opened and from and to stay null.
  if (!PgAvailable()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  from = std::make_unique<Side>(GetParam().from);
  to = std::make_unique<Side>(GetParam().to);
  ASSERT_TRUE(from->available() && to->available());
}

void OneSide::SetUp() {
  if (GetParam() == db::Kind::Postgres && !PgAvailable()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  side = std::make_unique<Side>(GetParam());
  ASSERT_TRUE(side->available());
}

}  // namespace exchangetest
