/*
 * Builds a throwaway database for a test, as a SQLite file in a temporary directory or a new
 * database on a PostgreSQL server, and seeds and reads it through one session. TestDatabase
 * creates the store, runs the schema script and commits before it counts as available, and its
 * destructor removes what was made. A StockSession opens its own connection to that target, so the
 * database must be available first and outlive its sessions. Seeding goes through exec, which
 * commits each statement, while the readers turn rows into values that tests can compare.
 */
#include "StockFixture.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/FormatFunctions.h"
#include "platform/db/Open.h"

namespace stocktest {
namespace fs = std::filesystem;

// The text must parse as an amount, because the result is dereferenced unchecked.
Currency C(const char* text) { return *Currency::parse(text); }

namespace {

// Random bits, process id and counter keep parallel runs and repeated calls apart. Hex stays in
// force for all three, so process 255 making its third name ends in "_ff_2". Keep the letters
// lower case: PostgreSQL folds the unquoted name in CREATE DATABASE, but not the dbname used to
// connect.
std::string UniqueName() {
  static std::atomic<int> n{0};
  std::random_device rd;
  std::ostringstream s;
  s << "kstock_" << std::hex << (rd() & 0xffffff) << "_" << ::getpid() << "_" << n++;
  return s.str();
}

// An empty variable counts as unset.
const char* PgDsn() {
  const char* v = std::getenv("KESTRUM_PG_DSN");
  return v && *v ? v : nullptr;
}

// Needs a non-null PgDsn(). It connects to the postgres database because a database cannot be
// dropped from a connection to itself. Only a command that returns no rows counts as success.
bool PgAdmin(const std::string& sql) {
  PGconn* pg = PQconnectdb((std::string(PgDsn()) + " dbname=postgres").c_str());
  bool ok = PQstatus(pg) == CONNECTION_OK;
  if (ok) {
    PGresult* r = PQexec(pg, sql.c_str());
    ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) ADD_FAILURE() << PQresultErrorMessage(r);
    PQclear(r);
  } else {
    ADD_FAILURE() << PQerrorMessage(pg);
  }
  // libpq wants this even after a failed connection, to free the object.
  PQfinish(pg);
  return ok;
}

}  // namespace

TestDatabase::TestDatabase(db::Kind kind) : kind_(kind) {
  const std::string name = UniqueName();
  if (kind == db::Kind::Sqlite) {
    dir_ = (fs::temp_directory_path() / name).string();
    fs::create_directories(dir_);
    target_ = dir_ + "/stock.db";
    // Registered before connect() below, ahead of the schema script.
    schema::RegisterSqliteFormatFunctions();
  } else {
    // Having no server records no failure; available() just stays false.
    if (!PgDsn()) return;
    // template0 accepts an encoding that differs from the one template1 was made with.
    if (!PgAdmin("CREATE DATABASE " + name + " ENCODING 'UTF8' TEMPLATE template0")) return;
    // Set only once the database exists, so the destructor never drops one that was not created.
    pgName_ = name;
    target_ = std::string(PgDsn()) + " dbname=" + name;
  }
  auto c = connect();
  if (!c->isOpen()) {
    ADD_FAILURE() << c->lastError();
    return;
  }
  const auto r = schema::RunSchemaScript(*c);
  // Other connections see the schema only after this commit.
  if (!r.ok || !c->commit()) {
    ADD_FAILURE() << r.english;
    return;
  }
  available_ = true;
}

TestDatabase::~TestDatabase() {
  if (kind_ == db::Kind::Sqlite) {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    fs::remove_all(dir_, ec);
  } else if (!pgName_.empty()) {
    // FORCE ends sessions still connected, which would otherwise block the drop.
    PgAdmin("DROP DATABASE IF EXISTS " + pgName_ + " WITH (FORCE)");
  }
}

std::unique_ptr<db::Connection> TestDatabase::connect() const {
  return kind_ == db::Kind::Sqlite ? db::OpenSqlite(target_) : db::OpenPostgres(target_);
}

// The engine is built on ado, which is declared before it and so is destroyed after it.
StockSession::StockSession(const TestDatabase& database) : ado(database.connect()) {
  stock = TTStock::CreateUser(ado);
  stock->UseExpireDate = [] { return false; };
}

void StockSession::exec(const std::string& sql, const db::Params& p) {
  const auto write = [&] {
    const auto r = conn().exec(sql, p);
    // A failed ASSERT leaves only this lambda: the test is marked failed, but exec returns
    // normally to its caller.
    ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
    ASSERT_TRUE(conn().commit()) << conn().lastError();
  };
  if (seeding)
    seeding(write);
  else
    write();
}

void StockSession::item(const std::string& id, const std::string& nameE, bool kit, const std::string& nameA) {
  exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Is_asm) VALUES (?, ?, ?, 1, ?)", {id, nameA.empty() ? "صنف " + id : nameA, nameE, kit ? 1 : 0});
}

void StockSession::part(const std::string& kit, const std::string& component, const char* qty) {
  exec("INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES (?, ?, ?)", {kit, component, C(qty)});
}

void StockSession::firstAidKit() {
  item("G", "Gauze roll", false, "شاش");
  unit("G", 1, "1", "1.50", "2.50");
  item("D", "Antiseptic", false, "مطهر");
  unit("D", 1, "1", "4", "7");
  item("F", "First aid kit", true, "حقيبة إسعافات");
  unit("F", 1, "1", "0", "12");
  part("F", "G", "2");
  part("F", "D", "1");
}

void StockSession::unit(const std::string& item, int unit, const char* factor, const char* cost, const char* price) {
  exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES (?, ?, ?, ?, ?)",
       {item, unit, C(factor), C(cost), C(price)});
}

void StockSession::stockRow(int store, const std::string& item, int batch, int exp, const char* in, const char* out,
                            const char* book) {
  exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
       "VALUES (?, ?, ?, ?, ?, ?, ?)",
       {store, item, batch, exp, C(in), C(out), C(book)});
}

void StockSession::ledger(int store, const std::string& item, int ym, const char* start, const char* in,
                          const char* out, const char* end) {
  // The month is split for its two columns: 202311 is stored as 2023 and 11.
  exec("INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) "
       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
       {store, item, ym / 100, ym % 100, C(start), C(in), C(out), C(end)});
}

std::optional<StockRow> StockSession::row(int store, const std::string& item, int batch, int exp) {
  const auto r = conn().query(
      "SELECT Qty_in, Qty_out, Qty_book FROM Items_stock WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? "
      "AND Exp_date = ?",
      {store, item, batch, exp});
  EXPECT_TRUE(r.ok) << r.error;
  // A missing row gives nullopt, distinct from a row of zeros; a failed query gives it too, with a
  // failure recorded.
  if (!r.ok || r.rows.empty()) return std::nullopt;
  return StockRow{r.rows[0][0].AsCurrency(), r.rows[0][1].AsCurrency(), r.rows[0][2].AsCurrency()};
}

std::vector<LedgerRow> StockSession::ledgerRows(int store, const std::string& item) {
  const auto r = conn().query(
      "SELECT Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end FROM Items_ledger WHERE Store_id = ? "
      "AND Item_id = ? ORDER BY Year_id, Month_id",
      {store, item});
  EXPECT_TRUE(r.ok) << r.error;
  std::vector<LedgerRow> out;
  for (const auto& x : r.rows)
    out.push_back({static_cast<int>(x[0].AsInteger() * 100 + x[1].AsInteger()), x[2].AsCurrency(), x[3].AsCurrency(),
                   x[4].AsCurrency(), x[5].AsCurrency()});
  return out;
}

Currency StockSession::unitCost(const std::string& item, int unit) {
  const auto r = conn().query("SELECT Cost FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {item, unit});
  return r.ok ? r.scalar().AsCurrency() : Currency{};
}

// Fixed ordering makes two snapshots comparable as strings, and numbers pass through Currency so
// that they print in one format. The "--" line closes each table, so rows cannot seem to move
// between tables.
std::string StockSession::everything() {
  std::string out;
  for (const char* sql :
       {"SELECT Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book FROM Items_stock "
        "ORDER BY Store_id, Item_id, Batch_id, Exp_date",
        "SELECT Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end FROM Items_ledger "
        "ORDER BY Store_id, Item_id, Year_id, Month_id",
        "SELECT Item_id, Unit_id, Cost, Price FROM Items_units ORDER BY Item_id, Unit_id",
        "SELECT Store_id, Trans_id, Row_id, Delivered FROM Purchase_b ORDER BY Store_id, Trans_id, Row_id",
        "SELECT Store_id, Trans_type, Trans_id, Row_id FROM Trans_b ORDER BY Store_id, Trans_type, Trans_id, Row_id"}) {
    const auto r = conn().query(sql);
    EXPECT_TRUE(r.ok) << r.error;
    for (const auto& row : r.rows) {
      for (const auto& v : row) out += (v.isNumber() ? v.AsCurrency().toString() : v.AsString()) + "|";
      out += "\n";
    }
    out += "--\n";
  }
  return out;
}

}  // namespace stocktest
