#include "engines/stock/SheetValue.h"

#include <optional>

#include "engines/stock/BatchCost.h"
#include "engines/stock/LineValue.h"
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

TSheetTotals ReadSheetTotals(db::Connection& c, int store, int sheet) {
  if (const auto& hook = TotalsReadHook()) hook();
  TSheetTotals out;
  auto failed = [&](const db::QueryResult& r, std::string sql) {
    out.Error = r.error;
    out.Sql = std::move(sql);
    return out;
  };
  const int run = db::SliceRows(kRunLines);
  TBoughtPairs bought;
  std::optional<std::string> after;  // the last item valued
  for (;;) {
    // The run's last item: `run` lines on, in the order of the sheet's key (none: the rest).
    db::Params p{store, sheet};
    std::string range;
    if (after) {
      range = " AND Item_id > ?";
      p.emplace_back(*after);
    }
    std::string sql = "SELECT Item_id FROM Stock_b WHERE Store_id = ? AND Trans_id = ?" + range +
                      " ORDER BY Item_id LIMIT 1 OFFSET ?";
    p.emplace_back(run - 1);
    const auto end = c.query(sql, p);
    if (!end) return failed(end, sql);
    const std::optional<std::string> upTo =
        end.empty() ? std::nullopt : std::optional<std::string>(end.rows[0][0].AsString());
    p.pop_back();
    if (upTo) {
      range += " AND Item_id <= ?";
      p.emplace_back(*upTo);
    }
    sql = "SELECT Item_id, Batch_id, Exp_date, Qty, Unit_qty, cost, Price FROM Stock_b WHERE Store_id = ? AND "
          "Trans_id = ?" + range + " ORDER BY Item_id";
    const auto lines = c.query(sql, p);
    if (!lines) return failed(lines, sql);
    if (!lines.empty() && !bought.Read(c, after, upTo, out.Error, out.Sql)) return out;
    for (const auto& r : lines.rows) {
      const TBoughtPairs::TPair pair =
          bought.Of(r[0].AsString(), static_cast<int>(db::ValueInt(r[1])), static_cast<int>(db::ValueInt(r[2])));
      const TSheetLine line{db::ValueMoney(r[3]), db::ValueMoney(r[4]), db::ValueMoney(r[5]), db::ValueMoney(r[6]), {}, {}};
      const TSheetLineValues v = SheetLineValues(line, pair.Cost, pair.Factor);
      out.AtCost += v.CurCost;
      out.AtPrice += v.CurPrice;
      ++out.Lines;
    }
    if (!upTo) break;
    after = upTo;
  }
  out.Ok = true;
  return out;
}
