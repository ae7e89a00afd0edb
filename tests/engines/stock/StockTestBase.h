/*
 * Each test's parameter picks the engine: SetUp opens a database of that kind, then a session on
 * it, and STOCK_ENGINES runs a suite on both.
 */
#pragma once
// Tests that run once per engine on a fresh database with one session on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "StockFixture.h"

namespace stocktest {

class StockTest : public testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override {
    // The skip returns from this SetUp alone, so a derived SetUp must check IsSkipped() before
    // using s, still null then.
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    s = std::make_unique<StockSession>(*database);
  }
  TTStock& stock() { return *s->stock; }

  // Declared before s, so destroyed after the session built on it.
  std::unique_ptr<TestDatabase> database;
  std::unique_ptr<StockSession> s;
};

inline std::string EngineName(const testing::TestParamInfo<db::Kind>& info) {
  return info.param == db::Kind::Sqlite ? "Sqlite" : "Postgres";
}

}  // namespace stocktest

#define STOCK_ENGINES(Suite)                                                                                  \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite, testing::Values(db::Kind::Sqlite, db::Kind::Postgres), \
                           stocktest::EngineName)
