// The schema upgrade on a pharmacy's history. An earlier build's database with a million
// till lines whose invoice-line index is the narrow one is brought up to date at its first
// page: the index is made anew over every line, under the long limit, while a page's event
// limit shorter than that index build is in force around it (200 ms here, as five seconds
// are against the index over seven million lines). Every later page only reads that the
// schema is current, on a shop of 400,000 barcodes: finding that out reads what the
// database says of itself, never its rows. Targets: the first page's upgrade goes through
// whatever the event limit; a page on a current schema checks it within 50 ms, without
// writing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "BenchDatabase.h"
#include "foundation/schema/SchemaUpgrade.h"
#include "foundation/schema/SchemaVersion.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/Connection.h"

namespace {

constexpr int kLines = 1000000;
constexpr int kBarcodes = 400000;

// The lines of kLines / 4 till invoices of four lines each, written in one statement.
bool FillTillLines(db::Connection& c) {
  const std::string select =
      "SELECT 1, 1, (n / 4) + 1, 1, (n % 4) + 1, 'I' || (n % 500), 0, 20200101 + (n % 28), 0, 1, 1, 1, 0, 1, 2, 3 ";
  const std::string insert =
      "INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, Trans_date, "
      "Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Cost, Price) ";
  const std::string sql =
      c.kind() == db::Kind::Sqlite
          ? "WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n + 1 < " + std::to_string(kLines) +
                ") " + insert + select + "FROM s"
          : insert + select + "FROM generate_series(0, " + std::to_string(kLines - 1) + ") AS s(n)";
  return c.exec(sql).ok;
}

// kBarcodes barcodes in 0-9, five to an item, written in one statement.
bool FillBarcodes(db::Connection& c) {
  const std::string select = "SELECT 'I' || (n / 5), CAST(6290000000000 + n AS VARCHAR(20)) ";
  const std::string insert = "INSERT INTO Items_Barcode (Item_ID, BarCode) ";
  const std::string sql =
      c.kind() == db::Kind::Sqlite
          ? "WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n + 1 < " +
                std::to_string(kBarcodes) + ") " + insert + select + "FROM s"
          : insert + select + "FROM generate_series(0, " + std::to_string(kBarcodes - 1) + ") AS s(n)";
  return c.exec(sql).ok;
}

// The invoice-line index as earlier builds made it: on the invoice number alone.
bool NarrowLineIndex(db::Connection& c) {
  return c.exec("DROP INDEX Trans_pos_b_Key_5").ok && c.exec("CREATE INDEX Trans_pos_b_Key_5 ON Trans_pos_b (Trans_id)").ok &&
         c.commit();
}

void FirstPageUpgrade(benchmark::State& state, db::Kind kind) {
  BenchDatabase database(kind, "upgrade");
  auto conn = database.connectWithSchema();
  if (!conn) {
    state.SkipWithError("no database (PostgreSQL needs KESTRUM_PG_DSN)");
    return;
  }
  if (!schema::SaveSettingText(*conn, schema::kVersionSettingId, "Version", schema::kSchemaVersion) ||
      !FillTillLines(*conn) || !conn->commit()) {
    state.SkipWithError(("the till lines were not written: " + conn->lastError()).c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (!NarrowLineIndex(*conn)) {
      state.SkipWithError(("the older index was not made: " + conn->lastError()).c_str());
      return;
    }
    auto page = database.connect();
    state.ResumeTiming();
    // The page's event: a limit shorter than the index build is in force around it.
    db::ScopedAnswerLimit event(std::chrono::milliseconds(200));
    const schema::UpgradeResult r = schema::RunSchemaUpgrade(*page);
    if (!r.outcome.ok || !r.changed) {
      state.SkipWithError(("the upgrade did not go through: " + r.outcome.english).c_str());
      return;
    }
  }
  state.counters["till_lines"] = kLines;
}

void PageOnCurrentSchema(benchmark::State& state, db::Kind kind) {
  BenchDatabase database(kind, "upgradecheck");
  auto conn = database.connectWithSchema();
  if (!conn) {
    state.SkipWithError("no database (PostgreSQL needs KESTRUM_PG_DSN)");
    return;
  }
  if (!schema::SaveSettingText(*conn, schema::kVersionSettingId, "Version", schema::kSchemaVersion) ||
      !FillBarcodes(*conn) || !conn->commit()) {
    state.SkipWithError(("the barcodes were not written: " + conn->lastError()).c_str());
    return;
  }
  auto page = database.connect();
  // The first page brings the database to what this version holds; the pages measured
  // come after it.
  if (!schema::RunSchemaUpgrade(*page).outcome.ok) {
    state.SkipWithError("the first page's upgrade did not go through");
    return;
  }
  for (auto _ : state) {
    db::ScopedAnswerLimit event(db::EventAnswerLimit());
    const schema::UpgradeResult r = schema::RunSchemaUpgrade(*page);
    if (!r.outcome.ok || r.changed) {
      state.SkipWithError("a current schema was written to");
      return;
    }
  }
  state.counters["barcodes"] = kBarcodes;
}

void BM_FirstPageUpgrade_1M_Sqlite(benchmark::State& s) { FirstPageUpgrade(s, db::Kind::Sqlite); }
void BM_FirstPageUpgrade_1M_Postgres(benchmark::State& s) { FirstPageUpgrade(s, db::Kind::Postgres); }
void BM_PageOnCurrentSchema_400kBarcodes_Sqlite(benchmark::State& s) { PageOnCurrentSchema(s, db::Kind::Sqlite); }
void BM_PageOnCurrentSchema_400kBarcodes_Postgres(benchmark::State& s) { PageOnCurrentSchema(s, db::Kind::Postgres); }

}  // namespace

BENCHMARK(BM_FirstPageUpgrade_1M_Sqlite)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPageUpgrade_1M_Postgres)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOnCurrentSchema_400kBarcodes_Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOnCurrentSchema_400kBarcodes_Postgres)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
