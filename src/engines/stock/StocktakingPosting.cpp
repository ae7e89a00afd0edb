// Posting a counted stocktaking sheet (Stock_a, Stock_b) as an adjustment document.
//
// A sheet may count a whole store (hundreds of thousands of lines), so the posting is a
// long task (platform/db/LongTask.h): a slice of the sheet's items at a time, in item id
// order, each slice a unit of its own that moves the batches, posts the ledger months and
// writes the adjustment's lines of its items together. After every slice the books
// balance: stock, ledger and lines agree item by item, and a unit holds the locks of one
// slice's items only.
//
// The sheet says how far the posting got: Posted is kSheetPosting (read as posted
// everywhere, so the sheet takes no change) from the first slice on, with the adjustment's
// number in V_Serial_id, and 1 once the last slice is in. A posting that stops midway (a
// batch sold out meanwhile, the database gone) is left so: the adjustment holds the lines
// of the items done, each once. Posting the sheet again goes on after the item of the
// adjustment's last line, so no item is posted twice; cancelling the adjustment gives its
// stock back and opens the sheet again. A posting refused in its first slice writes
// nothing at all.
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "engines/stock/StockInternal.h"
#include "engines/stock/StoppedTexts.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "platform/db/LongTask.h"

namespace {
constexpr const char* kStocktakingPrefix = "[AdaptStocktaking]\r\n";

// Sheet lines per slice: the batch movements, ledger months and lines of a few hundred
// items, a fraction of a second of writing.
constexpr int kSliceLines = 500;

// The sheets whose posting runs in this process now: a second posting of one of them is
// refused, not joined.
std::mutex runningMutex;
std::set<std::pair<int, int>>& running() {
  static std::set<std::pair<int, int>> sheets;
  return sheets;
}

class TRunningSheet {
 public:
  TRunningSheet(int store, int sheet) : key_(store, sheet) {
    std::lock_guard lk(runningMutex);
    mine_ = running().insert(key_).second;
  }
  ~TRunningSheet() {
    if (!mine_) return;
    std::lock_guard lk(runningMutex);
    running().erase(key_);
  }
  TRunningSheet(const TRunningSheet&) = delete;
  TRunningSheet& operator=(const TRunningSheet&) = delete;
  bool mine() const { return mine_; }

 private:
  std::pair<int, int> key_;
  bool mine_ = false;
};

}  // namespace

bool TTStock::stocktakingImpl(int store, int sheet, int user, int date, const TProgressCallback& progress, int& number) {
  db::Connection& c = Db();
  auto fail = [&] {
    ErrorMsg = TStockText::DbFailure(kStocktakingPrefix, c);
    return false;
  };
  const TRunningSheet runningSheet(store, sheet);
  if (!runningSheet.mine()) {
    ErrorMsg = kStocktakingPrefix + StocktakingPostingNowText();
    return false;
  }

  bool resumed = false;  // the run goes on with a posting that stopped before

  // The first slice's unit: the sheet is marked first, only while it is not posted, so of
  // two postings at once the second finds it marked (or waits for the first and then does)
  // and writes nothing. A sheet posted once has moved its stock already; a second posting
  // would count it twice. A sheet whose posting stopped midway goes on where it stopped.
  auto begin = [&](std::optional<std::string>& after, int& row) {
    const auto marked = c.exec("UPDATE Stock_a SET Posted = ? WHERE Store_id = ? AND Trans_id = ? AND Posted = 0",
                               {kSheetPosting, store, sheet});
    if (!marked) return fail();
    if (marked.affected != 1) {
      const auto state = c.query("SELECT Posted, V_Serial_id FROM Stock_a WHERE Store_id = ? AND Trans_id = ?", {store, sheet});
      if (!state) return fail();
      if (state.empty() || state.rows[0][0].AsInteger() != kSheetPosting || state.rows[0][1].AsInteger() <= 0) {
        ErrorMsg = kStocktakingPrefix + TStockText::Pick("تم ترحيل هذا الجرد من قبل.", "This stocktaking is already posted.");
        return false;
      }
      number = static_cast<int>(state.rows[0][1].AsInteger());
      resumed = true;
      const auto last = c.query("SELECT Row_id, Item_id FROM Trans_b WHERE Store_id = ? AND Trans_type = 3 AND Trans_id = ? "
                                "ORDER BY Row_id DESC LIMIT 1",
                                {store, number});
      if (!last) return fail();
      if (!last.empty()) {
        row = static_cast<int>(last.rows[0][0].AsInteger());
        after = last.rows[0][1].AsString();
      }
      return true;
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
    // The sheet names its adjustment from the start: a posting that stops midway says
    // where its lines are, and cancelling that adjustment opens the sheet again.
    if (!c.exec("UPDATE Stock_a SET V_Serial_id = ?, V_Trans_type = 3, V_Store_id = ? WHERE Trans_id = ? AND Store_id = ?",
                {number, store, sheet, store}))
      return fail();
    return true;
  };

  // The items of the sheet after `after`, up to and with `upTo` (to the last when none).
  auto postItems = [&](const std::optional<std::string>& after, const std::optional<std::string>& upTo, int& row) {
    db::Params p{store, sheet};
    std::string range;
    if (after) {
      range += " AND b.Item_id > ?";
      p.emplace_back(*after);
    }
    if (upTo) {
      range += " AND b.Item_id <= ?";
      p.emplace_back(*upTo);
    }
    // Each item, batch and expiry is adjusted once, by its book quantity less everything
    // counted of it, however many lines and units it was counted on. A sheet line's cost and
    // price are those of its counting unit; the adjustment's line is in base units, so it
    // carries a base unit's share of them (a box of 30 at 21.00 makes 0.70 a tablet).
    const auto lines = c.query(
        "SELECT b.Item_id, b.Batch_id, b.Exp_date, MAX(b.Qty_Stock) - SUM(b.Qty * b.Unit_qty), "
        "MAX(b.Cost / CASE WHEN b.Unit_qty > 0 THEN b.Unit_qty ELSE 1 END), "
        "MAX(b.Price / CASE WHEN b.Unit_qty > 0 THEN b.Unit_qty ELSE 1 END), MAX(i.Unit_id) "
        "FROM Stock_b b JOIN Items i ON i.Item_id = b.Item_id WHERE b.Store_id = ? AND b.Trans_id = ?" + range +
            " GROUP BY b.Item_id, b.Batch_id, b.Exp_date ORDER BY b.Item_id, b.Batch_id, b.Exp_date",
        p);
    if (!lines) return fail();
    const int y = IntDateYear(date), m = IntDateMonth(date);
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
    return true;
  };

  // The last item of the slice after `after`: kSliceLines sheet lines on (none at the end).
  auto sliceEnd = [&](const std::optional<std::string>& after, std::optional<std::string>& upTo) {
    db::Params p{store, sheet};
    std::string sql = "SELECT Item_id FROM Stock_b WHERE Store_id = ? AND Trans_id = ?";
    if (after) {
      sql += " AND Item_id > ?";
      p.emplace_back(*after);
    }
    p.emplace_back(db::SliceRows(kSliceLines) - 1);
    const auto r = c.query(sql + " ORDER BY Item_id LIMIT 1 OFFSET ?", p);
    if (!r) return fail();
    upTo = r.empty() ? std::nullopt : std::optional<std::string>(r.rows[0][0].AsString());
    return true;
  };

  std::optional<std::string> after;  // the last item posted
  int row = 0;
  bool begun = false;  // a slice of this run is committed
  std::string commitError;
  const db::SliceEnd end = db::RunSlices(
      c,
      [&] {
        if (!begun) {
          if (!begin(after, row)) return db::SliceEnd::Failed;
          if (progress) {
            const auto lines = c.query("SELECT COUNT(*) FROM Stock_b WHERE Store_id = ? AND Trans_id = ?", {store, sheet});
            if (!lines) {
              fail();
              return db::SliceEnd::Failed;
            }
            progress("Reset:" + std::to_string(lines.scalar().AsInteger()));
          }
        }
        std::optional<std::string> upTo;
        if (!sliceEnd(after, upTo) || !postItems(after, upTo, row)) return db::SliceEnd::Failed;
        begun = true;
        if (progress) progress("Update:" + std::to_string(db::SliceRows(kSliceLines)));
        if (upTo) {
          after = upTo;
          return db::SliceEnd::More;
        }
        if (!c.exec("UPDATE Stock_a SET Posted = 1 WHERE Trans_id = ? AND Store_id = ?", {sheet, store})) {
          fail();
          return db::SliceEnd::Failed;
        }
        return db::SliceEnd::Done;
      },
      commitError);
  if (end == db::SliceEnd::Done) return true;
  if (!commitError.empty()) ErrorMsg = TStockText::DbFailure(kStocktakingPrefix, c);
  if (begun || resumed) ErrorMsg += std::string(kCrLf) + StocktakingStoppedText(number);
  return false;
}

std::string StocktakingStoppedText(int number) {
  return TStockText::Pick(("توقف الترحيل قبل نهايته. سند التسوية رقم " + std::to_string(number) +
                           " يحمل الأصناف التي رحلت حتى الآن. اضغط «اعتماد» ثانية لمتابعة الترحيل من حيث توقف، أو "
                           "ألغ سند التسوية لإرجاع ما رحل.")
                              .c_str(),
                          ("The posting stopped before its end. Adjustment no. " + std::to_string(number) +
                           " holds the items posted so far. Press Adapt again to go on where it stopped, or "
                           "cancel the adjustment to undo what was posted.")
                              .c_str());
}

std::string StocktakingPostingNowText() {
  return TStockText::Pick("يجري ترحيل هذا الجرد الآن من جلسة أخرى.", "This stocktaking is being posted by another session now.");
}

bool StocktakingPostingRuns(int Store_id, int Trans_id) {
  std::lock_guard lk(runningMutex);
  return running().count({Store_id, Trans_id}) > 0;
}

int TTStock::AdaptStocktaking(int Store_id, int Trans_id, int User_id, int Trans_date, const TProgressCallback& pCallBack) {
  const int date = Trans_date > 0 ? Trans_date : TodayIntDate();
  int number = 0;
  if (!stocktakingImpl(Store_id, Trans_id, User_id, date, pCallBack, number)) RaiseError(ErrorMsg);
  return number;
}
