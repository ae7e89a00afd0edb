// Posting a counted stocktaking sheet (Stock_a, Stock_b) as an adjustment document.
#include "engines/stock/StockInternal.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"

namespace {
constexpr const char* kStocktakingPrefix = "[AdaptStocktaking]\r\n";
}

bool TTStock::stocktakingImpl(int store, int sheet, int user, int date, int& number) {
  db::Connection& c = Db();
  auto fail = [&] {
    ErrorMsg = TStockText::DbFailure(kStocktakingPrefix, c);
    return false;
  };
  TStockCall call(*this);
  if (!call.begun()) return false;

  // The sheet is marked first, only while it is not posted: of two postings at once the
  // second finds it marked (or waits for the first and then does) and writes nothing. A
  // sheet posted once has moved its stock already; a second posting would count it twice.
  const auto marked = c.exec("UPDATE Stock_a SET Posted = 1 WHERE Store_id = ? AND Trans_id = ? AND Posted = 0",
                             {store, sheet});
  if (!marked) return fail();
  if (marked.affected != 1) {
    ErrorMsg = kStocktakingPrefix + TStockText::Pick("تم ترحيل هذا الجرد من قبل.", "This stocktaking is already posted.");
    return false;
  }

  // Adjustment numbers run over all stores, drawn under the same lock as the adjustment
  // screen's own (table, number field and type), so the two never draw one number.
  if (!c.lockNextKey("Trans_a", "Trans_id#3")) return fail();
  const auto next = c.query("SELECT COALESCE(MAX(Trans_id), 0) + 1 FROM Trans_a WHERE Trans_type = 3");
  if (!next) return fail();
  number = static_cast<int>(next.scalar().AsInteger());

  // The adjustment, its lines and their ledger month all carry the sheet's date: the
  // count is what the store held that day, and a later recalculation (which dates every
  // movement by its line) must find the same months.
  if (!c.exec("INSERT INTO Trans_a (Trans_type, Store_id, Trans_id, Trans_date, User_id) VALUES (3, ?, ?, ?, ?)",
              {store, number, date, user}))
    return fail();

  // Each item, batch and expiry is adjusted once, by its book quantity less everything
  // counted of it, however many lines and units it was counted on. A sheet line's cost and
  // price are those of its counting unit; the adjustment's line is in base units, so it
  // carries a base unit's share of them (a box of 30 at 21.00 makes 0.70 a tablet).
  const auto lines = c.query(
      "SELECT b.Item_id, b.Batch_id, b.Exp_date, MAX(b.Qty_Stock) - SUM(b.Qty * b.Unit_qty), "
      "MAX(b.Cost / CASE WHEN b.Unit_qty > 0 THEN b.Unit_qty ELSE 1 END), "
      "MAX(b.Price / CASE WHEN b.Unit_qty > 0 THEN b.Unit_qty ELSE 1 END), MAX(i.Unit_id) "
      "FROM Stock_b b JOIN Items i ON i.Item_id = b.Item_id WHERE b.Store_id = ? AND b.Trans_id = ? "
      "GROUP BY b.Item_id, b.Batch_id, b.Exp_date ORDER BY b.Item_id, b.Batch_id, b.Exp_date",
      {store, sheet});
  const int y = IntDateYear(date), m = IntDateMonth(date);
  int row = 0;
  for (const auto& l : lines.rows) {
    const std::string item = l[0].AsString();
    const int batch = static_cast<int>(l[1].AsInteger()), exp = static_cast<int>(l[2].AsInteger());
    const int unit = static_cast<int>(l[6].AsInteger());
    const Currency diff = l[3].isNull() ? Currency{} : l[3].AsCurrency();
    if (diff.isZero()) continue;
    const bool shortage = diff > Currency{};
    const Currency qty = shortage ? diff : -diff;
    if (shortage) {
      if (!outImpl(Out::Take, store, item, batch, exp, qty, Wording::Full, 0)) return false;
      if (!ledgerImpl(store, item, y, m, Currency{}, qty)) return false;
    } else {
      if (!addImpl(store, item, batch, exp, unit, qty, Currency{}, Wording::Full, 0)) return false;
      if (!ledgerImpl(store, item, y, m, qty, Currency{})) return false;
    }
    ++row;
    if (!c.exec(std::string("INSERT INTO Trans_b (Trans_type, Store_id, Trans_id, Trans_date, Row_id, Item_id, Unit_id, "
                            "Unit_qty, Qty, ") +
                    (shortage ? "Qty_out" : "Qty_in") +
                    ", Batch_id, Exp_date, Cost, Price) VALUES (3, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?)",
                {store, number, date, row, item, unit, qty, qty, batch, exp, l[4].AsCurrency(), l[5].AsCurrency()}))
      return fail();
  }

  if (!c.exec("UPDATE Stock_a SET V_Serial_id = ?, V_Trans_type = 3, V_Store_id = ? "
              "WHERE Trans_id = ? AND Store_id = ?",
              {number, store, sheet, store}))
    return fail();
  return call.commit();
}

int TTStock::AdaptStocktaking(int Store_id, int Trans_id, int User_id, int Trans_date,
                              const TProgressCallback& /*pCallBack: the posting is one short step*/) {
  const int date = Trans_date > 0 ? Trans_date : TodayIntDate();
  int number = 0;
  if (!stocktakingImpl(Store_id, Trans_id, User_id, date, number)) RaiseError(ErrorMsg);
  return number;
}
