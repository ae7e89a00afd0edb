#pragma once
// Databases for the package tests: a fresh Kestrum database per side on either engine
// (the stock tests' databases), each with its own connection and stock engine, and the
// rows of a table as text for comparing two databases.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engines/stock/StockFixture.h"

namespace exchangetest {

using stocktest::C;

bool PgAvailable();
std::string KindName(db::Kind k);

// The rows of a select as text, one line per row, values separated by "|": numbers in their
// shortest decimal form whatever the engine's type, null as "NULL".
std::string RowsText(db::Connection& c, const std::string& select, const db::Params& p = {});

class Side {
 public:
  explicit Side(db::Kind kind);
  bool available() const { return database_.available(); }
  db::Kind kind() const { return database_.kind(); }
  Tx11AdoConnection& ado() { return s_->ado; }
  db::Connection& conn() { return s_->conn(); }
  TTStock& stock() { return *s_->stock; }
  stocktest::StockSession& session() { return *s_; }
  const stocktest::TestDatabase& database() const { return database_; }
  // A statement, committed.
  void exec(const std::string& sql, const db::Params& p = {}) { s_->exec(sql, p); }
  // RowsText on this side's connection.
  std::string rows(const std::string& select, const db::Params& p = {});
  // One value.
  db::Value scalar(const std::string& select, const db::Params& p = {});
  // The stores and items a package names, as a receiver holds them (the items in unit 1;
  // units 1 and 2 made when there are none): a package naming a record the receiver lacks
  // is refused.
  void holds(const std::vector<int>& stores, const std::vector<std::string>& items);

 private:
  stocktest::TestDatabase database_;
  std::unique_ptr<stocktest::StockSession> s_;
};

// A sending and a receiving database; the receiving one on the other engine.
struct Direction {
  db::Kind from, to;
};
std::string DirectionName(const testing::TestParamInfo<Direction>& info);

class TwoSides : public testing::TestWithParam<Direction> {
 protected:
  void SetUp() override;
  std::unique_ptr<Side> from, to;
};

class OneSide : public testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override;
  std::unique_ptr<Side> side;
};

std::string OneSideName(const testing::TestParamInfo<db::Kind>& info);

}  // namespace exchangetest

#define EXCHANGE_DIRECTIONS(Suite)                                                                      \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                               \
                           testing::Values(exchangetest::Direction{db::Kind::Sqlite, db::Kind::Postgres}, \
                                           exchangetest::Direction{db::Kind::Postgres, db::Kind::Sqlite}), \
                           exchangetest::DirectionName)

#define EXCHANGE_ENGINES(Suite)                                                                      \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite, testing::Values(db::Kind::Sqlite, db::Kind::Postgres), \
                           exchangetest::OneSideName)
