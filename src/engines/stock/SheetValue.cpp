#include "engines/stock/SheetValue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engines/stock/BatchCost.h"
#include "engines/stock/LineValue.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"
#include "platform/db/LongTask.h"

namespace {

// Lines of a run: tens of thousands of the sheet's rows and their items' units and prices, a
// few megabytes, read in a tenth of a second.
constexpr int kRunLines = 50000;

std::function<void()>& TotalsReadHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

TSheetLineValues SheetLineValues(const TSheetLine& l, Currency bought, Currency boughtFactor) {
  const Currency factor = l.Factor > Currency{} ? l.Factor : Currency::fromInt(1);  // none kept: base units
  const auto atCost = [&](Currency base) { return StockValue(base, l.Cost, factor, bought, boughtFactor); };
  TSheetLineValues v;
  v.CurPrice = l.Price.mul(l.Qty);
  v.CurCost = LineValueAtCost(l.Qty, factor, l.Cost, bought, boughtFactor);
  v.StockPrice = l.Price.mulDiv(l.QtyStock, factor);
  v.StockCost = atCost(l.QtyStock);
  v.DiffPrice = l.Price.mulDiv(l.Difference, factor);
  v.DiffCost = atCost(l.Difference);
  return v;
}

TSheetLineRead ReadSheetLineValues(db::Connection& c, const std::string& item, int batch, int exp,
                                   const TSheetLine& line) {
  TSheetLineRead out;
  TBoughtPairs bought;
  if (!bought.ReadItem(c, item, out.Error, out.Sql)) return out;
  const TBoughtPairs::TPair pair = bought.Of(item, batch, exp);
  out.Values = SheetLineValues(line, pair.Cost, pair.Factor);
  out.Ok = true;
  return out;
}

void SetSheetTotalsReadHook(std::function<void()> hook) { TotalsReadHook() = std::move(hook); }

namespace {

// A line with no kept values: one an older version wrote.
constexpr const char* kUnvalued = "(Count_cost IS NULL OR Count_price IS NULL)";

// A run of a sheet's items: those after After (from the first without one) up to and with
// UpTo (to the last without one).
struct TRun {
  std::optional<std::string> After, UpTo;
};

// Connections opened beside the caller's to value a whole store's runs together: the
// database works on several runs at once, each on a core of its own.
constexpr std::size_t kHelpers = 3;

// The condition of a run's items, its values added to `p`.
std::string RunRange(const TRun& run, db::Params& p) {
  std::string range;
  if (run.After) {
    range = " AND Item_id > ?";
    p.emplace_back(*run.After);
  }
  if (run.UpTo) {
    range += " AND Item_id <= ?";
    p.emplace_back(*run.UpTo);
  }
  return range;
}

// The bounds of the runs of the lines `where` keeps (its values in `params`), each `run`
// lines on from the last in item order: a step along an index that starts with the item
// (the sheet's key, or the item's own) each.
bool ReadRuns(db::Connection& c, const std::string& where, const db::Params& params, std::vector<TRun>& runs,
              std::string& error, std::string& sql) {
  const int run = db::SliceRows(kRunLines);
  for (std::optional<std::string> after;;) {
    db::Params p = params;
    const std::string range = RunRange({after, std::nullopt}, p);
    p.emplace_back(run - 1);
    sql = "SELECT Item_id FROM Stock_b WHERE " + where + range + " ORDER BY Item_id LIMIT 1 OFFSET ?";
    const auto end = c.query(sql, p);
    if (!end) {
      error = end.error;
      return false;
    }
    const std::optional<std::string> upTo =
        end.empty() ? std::nullopt : std::optional<std::string>(end.rows[0][0].AsString());
    runs.push_back({after, upTo});
    if (!upTo) return true;
    after = upTo;
  }
}

// Adds the values of a run's lines without kept values to `out`; false with the database's
// words in it.
bool ValueRun(db::Connection& c, int store, int sheet, const TRun& run, TSheetTotals& out) {
  db::Params p{store, sheet};
  const std::string range = RunRange(run, p);
  const std::string sql = "SELECT Item_id, Batch_id, Exp_date, Qty, Unit_qty, cost, Price FROM Stock_b WHERE "
                          "Store_id = ? AND Trans_id = ? AND " + std::string(kUnvalued) + range + " ORDER BY Item_id";
  const auto lines = c.query(sql, p);
  if (!lines) {
    out.Error = lines.error;
    out.Sql = sql;
    return false;
  }
  TBoughtPairs bought;
  if (!lines.empty() && !bought.Read(c, run.After, run.UpTo, out.Error, out.Sql)) return false;
  for (const auto& r : lines.rows) {
    const TBoughtPairs::TPair pair =
        bought.Of(r[0].AsString(), static_cast<int>(db::ValueInt(r[1])), static_cast<int>(db::ValueInt(r[2])));
    const TSheetLine line{db::ValueMoney(r[3]), db::ValueMoney(r[4]), db::ValueMoney(r[5]), db::ValueMoney(r[6]), {}, {}};
    const TSheetLineValues v = SheetLineValues(line, pair.Cost, pair.Factor);
    out.AtCost += v.CurCost;
    out.AtPrice += v.CurPrice;
    ++out.Lines;
  }
  return true;
}

// Adds the values of the sheet's lines without kept values to `out`, worked out run by run.
bool ValueUnvalued(db::Connection& c, int store, int sheet, TSheetTotals& out) {
  std::vector<TRun> runs;
  if (!ReadRuns(c, std::string("Store_id = ? AND Trans_id = ? AND ") + kUnvalued, {store, sheet}, runs, out.Error,
                out.Sql))
    return false;
  // Runs are valued beside each other on connections of their own, every n-th run by each,
  // unless the caller is in a unit of work whose rows only its own connection sees. The runs of
  // a connection that cannot be opened are valued on the caller's after the others.
  const std::size_t helpers = c.inUnitOfWork() ? 0 : std::min(kHelpers, runs.size() - 1), every = helpers + 1;
  std::vector<TSheetTotals> parts(every);
  std::vector<char> opened(every, 0);
  std::atomic<bool> failed{false};
  auto work = [&](db::Connection& conn, std::size_t first, TSheetTotals& part) {
    for (std::size_t i = first; i < runs.size() && !failed; i += every)
      if (!ValueRun(conn, store, sheet, runs[i], part)) {
        failed = true;
        return;
      }
  };
  const std::optional<std::chrono::milliseconds> limit = db::AnswerLimit();
  std::vector<std::thread> threads;
  for (std::size_t h = 1; h < every; ++h)
    threads.emplace_back([&, h] {
      std::optional<db::ScopedAnswerLimit> scoped;
      if (limit) scoped.emplace(*limit);
      const std::unique_ptr<db::Connection> other = c.openAnother();
      if (!other || !other->isOpen()) return;
      opened[h] = 1;
      work(*other, h, parts[h]);
    });
  work(c, 0, parts[0]);
  for (std::thread& t : threads) t.join();
  for (std::size_t h = 1; h < every; ++h)
    if (!opened[h]) work(c, h, parts[0]);
  for (std::size_t h = 0; h < every; ++h) {
    const TSheetTotals& part = parts[h];
    if (!part.Error.empty()) {
      out.Error = part.Error;
      out.Sql = part.Sql;
      return false;
    }
    out.Unvalued += part.Lines;
    out.AtCost += part.AtCost;
    out.AtPrice += part.AtPrice;
    if (h == 0 || opened[h]) ++out.Readers;
  }
  return true;
}

// A kept value as whole ten-thousandths, which both engines add exactly (money is REAL on
// SQLite).
std::string Scaled(const char* column) {
  return std::string("CASE WHEN ") + kUnvalued + " THEN 0 ELSE CAST(ROUND(" + column + " * 10000) AS BIGINT) END";
}

}  // namespace

TSheetTotals ReadSheetTotals(db::Connection& c, int store, int sheet) {
  if (const auto& hook = TotalsReadHook()) hook();
  TSheetTotals out;
  out.Sql = "SELECT COUNT(*), SUM(CASE WHEN " + std::string(kUnvalued) + " THEN 1 ELSE 0 END), SUM(" +
            Scaled("Count_cost") + "), SUM(" + Scaled("Count_price") +
            ") FROM Stock_b WHERE Store_id = ? AND Trans_id = ?";
  const auto kept = c.query(out.Sql, {store, sheet});
  if (!kept || kept.empty()) {
    out.Error = kept ? "no row" : kept.error;
    return out;
  }
  const auto& row = kept.rows[0];
  const auto whole = [](const db::Value& v) { return v.isNull() ? std::int64_t{0} : v.AsInteger(); };
  out.Lines = static_cast<std::size_t>(whole(row[0]));
  out.AtCost = Currency::fromRaw(whole(row[2]));
  out.AtPrice = Currency::fromRaw(whole(row[3]));
  out.Readers = 1;
  if (whole(row[1]) > 0) {
    out.Readers = 0;
    if (!ValueUnvalued(c, store, sheet, out)) return out;
  }
  out.Sql.clear();
  out.Ok = true;
  return out;
}

namespace {

// Lines given their values by one statement: a few hundred rows of parameters (SQLite joins
// at most 500 selects in one).
constexpr std::size_t kKeptPerStatement = 250;

// Writes the values of `rows` (each the line's key, then its cost and price values) in one
// statement on either engine.
db::ExecResult KeepValues(db::Connection& c, const std::vector<db::Params>& rows, std::string& sql) {
  std::string source;
  db::Params p;
  for (const db::Params& row : rows) {
    source += source.empty() ? "(SELECT " : " UNION ALL SELECT ";
    source += "CAST(? AS INTEGER) AS s, CAST(? AS INTEGER) AS t, CAST(? AS VARCHAR(35)) AS i, CAST(? AS INTEGER) AS u, "
              "CAST(? AS INTEGER) AS b, CAST(? AS INTEGER) AS e, CAST(? AS NUMERIC) AS c, CAST(? AS NUMERIC) AS p";
    p.insert(p.end(), row.begin(), row.end());
  }
  source += ") v";
  sql = c.dialect().updateFrom("Stock_b", "Count_cost = v.c, Count_price = v.p", source,
                               "Stock_b.Store_id = v.s AND Stock_b.Trans_id = v.t AND Stock_b.Item_id = v.i AND "
                               "Stock_b.Unit_id = v.u AND Stock_b.Batch_id = v.b AND Stock_b.Exp_date = v.e");
  return c.exec(sql, p);
}

}  // namespace

TSheetValuing KeepUnvaluedSheetLines(db::Connection& c) {
  TSheetValuing out;
  std::vector<TRun> runs;
  if (!ReadRuns(c, kUnvalued, {}, runs, out.Error, out.Sql)) return out;
  std::vector<db::Params> valued;
  auto keep = [&] {
    if (valued.empty()) return true;
    const auto kept = KeepValues(c, valued, out.Sql);
    if (!kept) {
      out.Error = kept.error;
      return false;
    }
    out.Lines += valued.size();
    valued.clear();
    return true;
  };
  for (const TRun& run : runs) {
    db::Params p;
    const std::string range = RunRange(run, p);
    out.Sql = "SELECT Store_id, Trans_id, Item_id, Unit_id, Batch_id, Exp_date, Qty, Unit_qty, cost, Price FROM Stock_b "
              "WHERE " + std::string(kUnvalued) + range + " ORDER BY Item_id";
    const auto lines = c.query(out.Sql, p);
    if (!lines) {
      out.Error = lines.error;
      return out;
    }
    TBoughtPairs bought;
    if (!lines.empty() && !bought.Read(c, run.After, run.UpTo, out.Error, out.Sql)) return out;
    for (const auto& r : lines.rows) {
      const std::string item = r[2].AsString();
      const int batch = static_cast<int>(db::ValueInt(r[4])), exp = static_cast<int>(db::ValueInt(r[5]));
      const TBoughtPairs::TPair pair = bought.Of(item, batch, exp);
      const TSheetLine line{db::ValueMoney(r[6]), db::ValueMoney(r[7]), db::ValueMoney(r[8]), db::ValueMoney(r[9]), {}, {}};
      const TSheetLineValues v = SheetLineValues(line, pair.Cost, pair.Factor);
      valued.push_back({r[0], r[1], item, r[3], batch, exp, v.CurCost, v.CurPrice});
      if (valued.size() == kKeptPerStatement && !keep()) return out;
    }
    // What is left of a run is written before the next is read: memory holds one run.
    if (!keep()) return out;
  }
  out.Sql.clear();
  out.Ok = true;
  return out;
}
