/*
 * Gives the ledger suites a common fixture that builds a new LedgerDb for each test and engine,
 * and a macro that runs a suite on both engines.
 */
#pragma once
// Tests that run once per database engine; the PostgreSQL run skips without KESTRUM_PG_DSN.
#include <gtest/gtest.h>

#include <memory>

#include "LedgerDb.h"

namespace ledgertest {

class OnEachEngine : public ::testing::TestWithParam<Engine> {
 protected:
  // Skipping here keeps the test body from running, so E() and C() are not reached while the
  // connection and engine are null.
  void SetUp() override {
    db_ = std::make_unique<LedgerDb>(GetParam());
    if (!db_->available()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
  }
  LedgerDb& D() { return *db_; }
  TCashLedger& E() { return db_->engine(); }
  db::Connection& C() { return db_->conn(); }

  std::unique_ptr<LedgerDb> db_;
};

// Puts the engine's name in the test name instead of an index.
inline std::string ParamName(const ::testing::TestParamInfo<Engine>& i) { return EngineName(i.param); }

}  // namespace ledgertest

#define LEDGER_ON_EACH_ENGINE(Suite)                                                                         \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                                   \
                           ::testing::Values(ledgertest::Engine::Sqlite, ledgertest::Engine::Postgres), \
                           ledgertest::ParamName)
