#pragma once
// A fresh Kestrum database per test on either engine (SQLite file, or a new PostgreSQL
// database on the server of KESTRUM_PG_DSN), with a stock engine on it and small helpers
// that seed items and read batch rows and ledger months back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "platform/db/Connection.h"

namespace stocktest {

Currency C(const char* text);  // "12.5" -> 12.5000

struct StockRow {
  Currency in, out, book;
  bool operator==(const StockRow&) const = default;
};

struct LedgerRow {
  int ym;
  Currency start, in, out, end;
  bool operator==(const LedgerRow&) const = default;
};

// A database of its own with the whole schema; dropped (file or server database) at the end.
class TestDatabase {
 public:
  explicit TestDatabase(db::Kind kind);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  bool available() const { return available_; }
  db::Kind kind() const { return kind_; }
  // A new connection to it (each session has its own).
  std::unique_ptr<db::Connection> connect() const;

 private:
  db::Kind kind_;
  bool available_ = false;
  std::string dir_, target_, pgName_;
};

// One session's view: connection + engine, and the helpers.
class StockSession {
 public:
  explicit StockSession(const TestDatabase& database);
  Tx11AdoConnection ado;
  std::unique_ptr<TTStock> stock;
  db::Connection& conn() { return *ado.Db(); }

  // Seeding (committed at once). Every seeding write runs through `seeding` when one is
  // set, so a watcher can tell the rows written by hand from those the engines post.
  std::function<void(const std::function<void()>& write)> seeding;
  // Seeding (committed at once).
  void exec(const std::string& sql, const db::Params& p = {});
  void item(const std::string& id, const std::string& nameE, bool kit = false, const std::string& nameA = "");
  void part(const std::string& kit, const std::string& component, const char* qty);
  void unit(const std::string& item, int unit, const char* factor, const char* cost = "0", const char* price = "0");
  void stockRow(int store, const std::string& item, int batch, int exp, const char* in, const char* out,
                const char* book = "0");
  void ledger(int store, const std::string& item, int ym, const char* start, const char* in, const char* out,
              const char* end);
  // F, a first-aid kit of 2 gauze rolls G (last cost 1.50, sold at 2.50) and 1 antiseptic D
  // (4.00, sold at 7.00), sold at 12.00 in unit 1; no stock.
  void firstAidKit();

  // Reading back.
  std::optional<StockRow> row(int store, const std::string& item, int batch = 0, int exp = 0);
  std::vector<LedgerRow> ledgerRows(int store, const std::string& item);
  Currency unitCost(const std::string& item, int unit);
  // Every row of the stock, ledger, unit and order tables, as text: equal before and
  // after a refused call.
  std::string everything();
};

}  // namespace stocktest
