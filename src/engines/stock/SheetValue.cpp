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

// A run of a sheet's items: those after After (from the first without one) up to and with
// UpTo (to the last without one).
struct TRun {
  std::optional<std::string> After, UpTo;
};

// Connections opened beside the caller's to value a whole store's runs together: the
// database works on several runs at once, each on a core of its own.
constexpr std::size_t kHelpers = 3;

// Adds the values of a run's lines to `out`; false with the database's words in it.
bool ValueRun(db::Connection& c, int store, int sheet, const TRun& run, TSheetTotals& out) {
  db::Params p{store, sheet};
  std::string range;
  if (run.After) {
    range = " AND Item_id > ?";
    p.emplace_back(*run.After);
  }
  if (run.UpTo) {
    range += " AND Item_id <= ?";
    p.emplace_back(*run.UpTo);
  }
  const std::string sql = "SELECT Item_id, Batch_id, Exp_date, Qty, Unit_qty, cost, Price FROM Stock_b WHERE "
                          "Store_id = ? AND Trans_id = ?" + range + " ORDER BY Item_id";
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

}  // namespace

TSheetTotals ReadSheetTotals(db::Connection& c, int store, int sheet) {
  if (const auto& hook = TotalsReadHook()) hook();
  TSheetTotals out;
  // The runs' bounds, each `run` lines on from the last in the order of the sheet's key: a
  // step along its index each.
  const int run = db::SliceRows(kRunLines);
  std::vector<TRun> runs;
  for (std::optional<std::string> after;;) {
    db::Params p{store, sheet};
    std::string range;
    if (after) {
      range = " AND Item_id > ?";
      p.emplace_back(*after);
    }
    p.emplace_back(run - 1);
    const std::string sql = "SELECT Item_id FROM Stock_b WHERE Store_id = ? AND Trans_id = ?" + range +
                            " ORDER BY Item_id LIMIT 1 OFFSET ?";
    const auto end = c.query(sql, p);
    if (!end) {
      out.Error = end.error;
      out.Sql = sql;
      return out;
    }
    const std::optional<std::string> upTo =
        end.empty() ? std::nullopt : std::optional<std::string>(end.rows[0][0].AsString());
    runs.push_back({after, upTo});
    if (!upTo) break;
    after = upTo;
  }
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
      return out;
    }
    out.Lines += part.Lines;
    out.AtCost += part.AtCost;
    out.AtPrice += part.AtPrice;
    if (h == 0 || opened[h]) ++out.Readers;
  }
  out.Ok = true;
  return out;
}
