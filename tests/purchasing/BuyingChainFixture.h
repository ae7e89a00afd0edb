#pragma once
// A fresh database (either engine) for the buying chain: two stores, the general vendor,
// two active vendors and a suspended one, boxes and cartons, an item sold per box and per
// carton of 12 with stock in store 1, a second item and a kit; one session in store 1.
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "DocumentSession.h"

namespace docstest {

class BuyingChainTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main'), "
               "(2, 'الفرع', 'Branch')");
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES "
               "(0, '0', 'مورد عام', 'General vendor', 1), (1, 'V100', 'مورد أول', 'First vendor', 1), "
               "(2, 'V200', 'مورد ثان', 'Second vendor', 1), (3, 'V300', 'مورد موقوف', 'Suspended vendor', 0)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'كرتونة', 'Carton')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "1", "1");
    seed->unit("A", 2, "12", "10", "10");
    seed->item("B", "Bandage");
    seed->unit("B", 1, "1", "1", "1");
    seed->item("K", "Kit", true);
    seed->unit("K", 1, "1", "1", "1");
    seed->stockRow(1, "A", 0, 0, "30", "5");
    one = std::make_unique<DocSession>(*database);
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
    one.reset();
    seed.reset();
    database.reset();
  }

  // A line typed into the grid of screen f, field by field, then left. True when saved.
  template <class F>
  bool line(F& f, std::initializer_list<std::pair<const char*, std::string>> cells) {
    const std::size_t shown = one->t->messages().size();
    if (!one->t->event(f, "G", "gridinsert", R"({"append":true})").ok()) return false;
    const int row = f.Lines().RecNo() - 1;
    for (const auto& [field, value] : cells)
      one->t->event(f, "G", "gridedit",
                    "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
    one->t->event(f, "G", "gridpost");
    const bool ok = one->t->messages().size() == shown && !f.Lines().IsEditing();
    if (!ok)
      one->event([&] {
        if (f.Lines().IsEditing()) f.Lines().Cancel();
      });
    return ok;
  }
  int count(const std::string& sql, const db::Params& p = {}) { return static_cast<int>(one->scalar(sql, p).AsInteger()); }
  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  // Inserts into the table of rows meeting the condition fail from now on, on either
  // engine, until allowInserts: a failure half-way through a unit of work.
  void refuseInserts(const std::string& table, const std::string& condition) {
    if (GetParam() == db::Kind::Sqlite) {
      seed->exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON " + table + " WHEN " + condition +
                 " BEGIN SELECT RAISE(ABORT, 'refused'); END");
      return;
    }
    seed->exec("CREATE OR REPLACE FUNCTION refuse_insert() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; "
               "END $$ LANGUAGE plpgsql");
    seed->exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON " + table + " FOR EACH ROW WHEN (" + condition +
               ") EXECUTE FUNCTION refuse_insert()");
  }
  void allowInserts(const std::string& table) {
    seed->exec(GetParam() == db::Kind::Sqlite ? "DROP TRIGGER refuse_insert" : "DROP TRIGGER refuse_insert ON " + table);
  }
  // Every row of the tables, as text: what a refusal must leave exactly as it was.
  std::string tables(const std::vector<const char*>& names) {
    std::string out;
    for (const char* t : names) {
      const auto r = seed->conn().query(std::string("SELECT * FROM ") + t);
      EXPECT_TRUE(r.ok) << r.error;
      out += std::string(t) + ":\n";
      std::vector<std::string> rows;
      for (const auto& row : r.rows) {
        std::string s;
        for (const auto& v : row) s += (v.isNull() ? "null" : v.isNumber() ? v.AsCurrency().toString() : v.AsString()) + "|";
        rows.push_back(s);
      }
      std::sort(rows.begin(), rows.end());
      for (const auto& s : rows) out += s + "\n";
    }
    return out;
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
};

}  // namespace docstest
