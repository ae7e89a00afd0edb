// A kit's movement for a document line (KitLine.h): each part from its own batches, first
// to expire first, recorded with the line; what the line gives back, and what a return of it
// brings back, is what it recorded.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engines/stock/ItemFacts.h"
#include "engines/stock/KitCost.h"
#include "engines/stock/KitLine.h"
#include "engines/stock/MovementSql.h"
#include "engines/stock/StockInternal.h"
#include "foundation/routines/Converters.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"

namespace {

// The innermost scope on this thread. Scopes form a chain through previous_, so a nested one hides
// the outer one until it ends.
thread_local TKitLineScope* g_current = nullptr;
// The line the last movement under a line's scope on this thread was made for, its
// connection, and whether it moved a kit.
thread_local TStockLine g_lastLine;
// Kept beside the line so that a note made on one connection does not answer a question asked on
// another.
thread_local std::uint64_t g_lastConn = 0;
thread_local bool g_lastWasKit = false;

// The placeholders stand in the order in which LineParams lists the values; change both together.
constexpr const char* kLineWhere =
    "Till = ? AND Store_id = ? AND Trans_type = ? AND Cashier_id = ? AND Trans_id = ? AND Row_id = ?";

db::Params LineParams(const TStockLine& l) {
  return {l.Till ? 1 : 0, l.Store_id, l.Trans_type, l.Cashier_id, l.Trans_id, l.Row_id};
}

// Appends b to a. The values must follow the placeholders of the statement, so a SET value comes
// first, then the line's key, then the part's batch.
db::Params Join(db::Params a, const db::Params& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One part's row of a line: the line's key, then the part's batch.
const std::string kPartRowWhere =
    std::string(" WHERE ") + kLineWhere + " AND Item_id = ? AND Batch_id = ? AND Exp_date = ?";

// A statement the database refused, said as the engine says one.
bool Refused(std::string& message, db::Connection& c) {
  message = TStockText::DbFailure("", c);
  return false;
}

// Rows go back the last to expire first: the other way round from how PartTakes (KitCost.h)
// takes them.
constexpr const char* kLastToExpire = "CASE WHEN Exp_date = 0 THEN 1 ELSE 0 END DESC, Exp_date DESC, Batch_id DESC";

// One batch of one part on a line: out is what the line took from the batch, in is what it brought
// into it, and back is how much of out later returns have already brought back. The cost is per
// base unit of the part.
struct TRecorded {
  std::string part;
  int batch = 0, exp = 0;
  Currency in, out, back, cost;
};

// The line's rows, each part's in the order they go back (the last to expire first).
bool ReadRecorded(db::Connection& c, const TStockLine& line, std::vector<TRecorded>& rows, Currency& kits) {
  const auto r = c.query(std::string("SELECT Item_id, Batch_id, Exp_date, COALESCE(Qty_in, 0), COALESCE(Qty_out, 0), "
                                     "COALESCE(Qty_back, 0), COALESCE(Cost, 0), COALESCE(Kit_qty, 0) "
                                     "FROM Trans_kit_parts WHERE ") +
                             kLineWhere + " ORDER BY Item_id, " + kLastToExpire,
                         LineParams(line));
  if (!r) return false;
  kits = Currency{};
  for (const auto& x : r.rows) {
    rows.push_back({x[0].AsString(), static_cast<int>(x[1].AsInteger()), static_cast<int>(x[2].AsInteger()),
                    x[3].AsCurrency(), x[4].AsCurrency(), x[5].AsCurrency(), x[6].AsCurrency()});
    // kitSetKits writes one Kit_qty to all rows of the line, while kRecordSql inserts new rows
    // with 0. The largest value is therefore the line's quantity of kits.
    kits = std::max(kits, x[7].AsCurrency());
  }
  return true;
}

// What share of each part's total the line moves: all of it when the quantity is the
// line's whole, else the quantity's part of it.
Currency ShareOf(Currency total, Currency qty, Currency kits) {
  // Taking the whole total here lets the last give-back clear any remainder that rounding left
  // behind, and keeps a kits of zero out of the division. Otherwise 1 of 3 kits that took 6 of a
  // part moves 2.
  if (qty >= kits) return total;
  return total.mulDiv(qty, kits);
}

// Each part's share, of what the line's rows moved by one of their columns, that qty of the
// line's kits move.
std::map<std::string, Currency> PartShares(const std::vector<TRecorded>& rows, Currency TRecorded::*moved,
                                           Currency qty, Currency kits) {
  std::map<std::string, Currency> shares;
  // The batches of a part are added up before the share is taken, so rounding happens once for the
  // part and not once for each batch.
  for (const auto& r : rows) shares[r.part] += r.*moved;
  for (auto& [part, t] : shares) t = ShareOf(t, qty, kits);
  return shares;
}

// A part's batch already on the line (its quantity raised after a take, a second return of
// it) keeps what all its takes cost: its cost becomes the average of the row's and the new
// take's, each by its quantity, so a take at a batch's later cost does not reprice the one
// before it.
const std::string kRowMoved = "(COALESCE(Trans_kit_parts.Qty_in, 0) + COALESCE(Trans_kit_parts.Qty_out, 0))";
const std::string kNewMoved = "(excluded.Qty_in + excluded.Qty_out)";
// Two units recorded at cost 5 and one more taken at 8 become three at (2 * 5 + 1 * 8) / 3 = 6.
// Kit_qty and Qty_back are left alone on conflict: the first is set afterwards by kitSetKits, the
// second belongs to the returns.
const std::string kRecordSql =
    "INSERT INTO Trans_kit_parts (Till, Store_id, Trans_type, Cashier_id, Trans_id, Row_id, Item_id, Batch_id, "
    "Exp_date, Kit_qty, Qty_in, Qty_out, Qty_back, Cost) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 0, ?) "
    "ON CONFLICT (Till, Store_id, Trans_type, Cashier_id, Trans_id, Row_id, Item_id, Batch_id, Exp_date) DO UPDATE SET "
    "Qty_in = ROUND(COALESCE(Trans_kit_parts.Qty_in, 0) + excluded.Qty_in, 4), "
    "Qty_out = ROUND(COALESCE(Trans_kit_parts.Qty_out, 0) + excluded.Qty_out, 4), "
    "Cost = CASE WHEN " + kRowMoved + " + " + kNewMoved + " > 0 THEN ROUND((COALESCE(Trans_kit_parts.Cost, 0) * " +
    kRowMoved + " + excluded.Cost * " + kNewMoved + ") / (" + kRowMoved + " + " + kNewMoved + "), 4) "
    "ELSE excluded.Cost END";

// Creates the batch row when the store no longer has one, so a return can always name the batch
// the part came from.
constexpr const char* kBringSql =
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (?, ?, ?, ?, ?, 0) "
    "ON CONFLICT (Store_id, Item_id, Batch_id, Exp_date) DO UPDATE SET "
    "Qty_in = ROUND(COALESCE(Items_stock.Qty_in, 0) + excluded.Qty_in, 4)";
// The quantity is bound twice, once to subtract and once for the guard that keeps Qty_in from
// falling below Qty_out. With 10 in and 8 out, 2 can be removed; 3 matches no row, which the
// caller sees as zero rows affected.
constexpr const char* kUnbringSql =
    "UPDATE Items_stock SET Qty_in = ROUND(COALESCE(Qty_in, 0) - ?, 4) "
    "WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? AND Exp_date = ? "
    "AND ROUND(COALESCE(Qty_in, 0) - ?, 4) >= ROUND(COALESCE(Qty_out, 0), 4)";

}  // namespace

// Both lines are copied, so the caller's own need not outlive the scope. Dividing the date by 100
// drops the day and leaves yyyymm. The previous scope is saved before this one takes its place.
TKitLineScope::TKitLineScope(const TStockLine& line, int date, const TStockLine* source)
    : Line(line), HasSource(source != nullptr), Source(source ? *source : TStockLine{}), Ym(date / 100),
      previous_(g_current) {
  g_current = this;
}

// Scopes must end on the thread that opened them and in reverse order, or g_current would be set
// to the wrong scope.
TKitLineScope::~TKitLineScope() { g_current = previous_; }

TKitLineScope* TKitLineScope::Current() { return g_current; }

void NoteLineMoved(const db::Connection& c, bool kit) {
  const TKitLineScope* scope = TKitLineScope::Current();
  // A movement outside a scope leaves the last note as it was.
  if (!scope) return;
  g_lastLine = scope->Line;
  g_lastConn = c.serial();
  g_lastWasKit = kit;
}

std::optional<bool> LineMovedKitLast(const db::Connection& c, const TStockLine& line) {
  if (g_lastConn != c.serial() || !(g_lastLine == line)) return std::nullopt;
  return g_lastWasKit;
}

TStockLine StockLineOf(const db::Dataset& l, bool till, bool old) {
  TStockLine s;
  s.Till = till;
  s.Store_id = FieldAsInt(l.FieldByName("Store_id"), old);
  s.Trans_type = FieldAsInt(l.FieldByName("Trans_type"), old);
  s.Trans_id = FieldAsInt(l.FieldByName("Trans_id"), old);
  s.Row_id = FieldAsInt(l.FieldByName("Row_id"), old);
  // Only till lines have the cashier in their key here; for other lines it stays 0, and their
  // recorded rows are found under that 0.
  if (till) s.Cashier_id = FieldAsInt(l.FieldByName("Cashier_id"), old);
  return s;
}

// When handled comes back false with a true result, the movement is not a kit's and the caller
// carries on with it. When handled is true, the result is the outcome of the kit's own movement.
// The sign of the quantity chooses between a movement and its reversal.
bool TTStock::kitLineMove(KitMove kind, int store, const std::string& item, Currency qty, bool& handled) {
  handled = false;
  TKitLineScope* scope = TKitLineScope::Current();
  if (!scope || qty.isZero()) return true;
  const bool kit = ItemFactsRead(Db(), item).IsKit;
  // Noted for plain items too, and before anything moves, so LineMovedKitLast can tell the two
  // apart without another statement.
  NoteLineMoved(Db(), kit);
  if (!kit) return true;
  handled = true;
  const int year = scope->Ym / 100, month = scope->Ym % 100;
  const bool negative = qty < Currency{};
  const Currency q = negative ? -qty : qty;
  if (kind == KitMove::Add)
    return negative ? kitUnbring(*scope, store, q, year, month) : kitBring(*scope, store, q, year, month);
  return negative ? kitGiveBack(kind, *scope, store, q, year, month)
                  : kitTake(kind, *scope, store, item, q, year, month);
}

// Run last in each movement, because rows just inserted still carry 0 and must get the same figure
// as the line's older rows.
bool TTStock::kitSetKits(const TStockLine& line, Currency kits) {
  db::Connection& c = Db();
  if (c.exec(std::string("UPDATE Trans_kit_parts SET Kit_qty = ? WHERE ") + kLineWhere,
             Join({kits}, LineParams(line))))
    return true;
  return Refused(ErrorMsg, c);
}

// Takes the kit's parts as they are defined now and records each batch taken, so that later
// reversals no longer depend on that definition. It opens no TStockCall of its own, and a false
// result may come after some parts have moved, so the caller must not commit then.
bool TTStock::kitTake(KitMove kind, const TKitLineScope& scope, int store, const std::string& kit, Currency qty,
                      int year, int month) {
  db::Connection& c = Db();
  const auto fail = [&] { return Refused(ErrorMsg, c); };
  std::vector<TKitPart> leaves;
  if (!spreadOrRefuse("", kit, qty, 0, leaves)) return false;
  std::vector<TRecorded> before;
  Currency kits;
  if (!ReadRecorded(c, scope.Line, before, kits)) return fail();
  for (const auto& [part, need] : MergedParts(leaves)) {
    if (need <= Currency{}) continue;
    std::vector<TPartTake> takes;
    Currency held;
    if (!PartTakes(c, store, part, need, takes, held)) return fail();
    // Checked against all the store holds of the part, before any of its batches is touched.
    if (held < need) {
      ErrorMsg = TStockText::KitPartShort(*this, kit, part, need, held);
      return false;
    }
    for (const TPartTake& t : takes) {
      const auto r = kind == KitMove::Reserve
                         ? c.exec(kReserveSql, {t.Qty, t.Qty, store, part, t.Batch_id, t.Exp_date, t.Qty})
                         : c.exec(kOutSql, {t.Qty, store, part, t.Batch_id, t.Exp_date, t.Qty});
      if (!r) return fail();
      if (r.affected == 0) {  // another unit took it since the read
        ErrorMsg = TStockText::KitPartShort(*this, kit, part, need, held - t.Qty);
        return false;
      }
      Currency cost;
      // The batch's cost at this moment is stored with the row; a later return brings the part
      // back at this figure.
      if (!ReadPartBatchCost(c, part, t.Batch_id, t.Exp_date, cost)) return fail();
      const TStockLine& l = scope.Line;
      if (!c.exec(kRecordSql, {l.Till ? 1 : 0, l.Store_id, l.Trans_type, l.Cashier_id, l.Trans_id, l.Row_id, part,
                               t.Batch_id, t.Exp_date, Currency{}, t.Qty, cost}))
        return fail();
    }
    // The ledger gets one posting for the part's whole need, however many batches supplied it.
    if (!ledgerImpl(store, part, year, month, Currency{}, need)) return false;
  }
  // Adds to what the line had before: a line of 2 kits raised by 1 now stands at 3.
  return kitSetKits(scope.Line, kits + qty);
}

// Undoes a take from the line's recorded rows. If 3 kits took 1 from an earlier batch and 2 from a
// later one, giving back 1 kit returns 1 to the later batch and leaves the earlier one untouched.
bool TTStock::kitGiveBack(KitMove kind, const TKitLineScope& scope, int store, Currency qty, int year, int month) {
  db::Connection& c = Db();
  const auto fail = [&] { return Refused(ErrorMsg, c); };
  std::vector<TRecorded> rows;
  Currency kits;
  if (!ReadRecorded(c, scope.Line, rows, kits)) return fail();
  if (kits <= Currency{}) return true;  // the line took nothing (a kit without parts)
  const std::map<std::string, Currency> shares = PartShares(rows, &TRecorded::out, qty, kits);
  // The copy is used up batch by batch, while shares stays whole for the ledger postings after the
  // loop.
  std::map<std::string, Currency> left = shares;
  const TStockLine& l = scope.Line;
  for (const auto& r : rows) {
    Currency& rest = left[r.part];
    const Currency give = std::min(rest, r.out);
    if (give <= Currency{}) continue;
    // The take-out statements serve again with negative quantities, so a reservation is undone in
    // the columns it was made in.
    const auto s = kind == KitMove::Reserve ? c.exec(kReserveSql, {-give, -give, store, r.part, r.batch, r.exp, -give})
                                            : c.exec(kOutSql, {-give, store, r.part, r.batch, r.exp, -give});
    if (!s) return fail();
    const db::Params key = Join(LineParams(l), {r.part, r.batch, r.exp});
    // The row goes only when nothing is left on it; one that also holds a quantity brought in is
    // kept and loses just its Qty_out.
    const bool ok = give == r.out && r.in.isZero()
                        ? static_cast<bool>(c.exec("DELETE FROM Trans_kit_parts" + kPartRowWhere, key))
                        : static_cast<bool>(c.exec(
                              "UPDATE Trans_kit_parts SET Qty_out = ROUND(Qty_out - ?, 4)" + kPartRowWhere,
                              Join({give}, key)));
    if (!ok) return fail();
    rest -= give;
  }
  for (const auto& [part, share] : shares)
    if (!ledgerImpl(store, part, year, month, Currency{}, -share)) return false;
  return kitSetKits(l, qty >= kits ? Currency{} : kits - qty);
}

// Brings parts back by what the source line recorded, not by the kit's present parts. Three
// records move together: the batch's stock, Qty_back on the source line, and Qty_in on the
// returning line.
bool TTStock::kitBring(const TKitLineScope& scope, int store, Currency qty, int year, int month) {
  db::Connection& c = Db();
  const auto fail = [&] { return Refused(ErrorMsg, c); };
  std::vector<TRecorded> sold, mine;
  Currency soldKits, kits;
  if (!scope.HasSource || !ReadRecorded(c, scope.Source, sold, soldKits) || !ReadRecorded(c, scope.Line, mine, kits))
    return fail();
  if (soldKits <= Currency{}) {
    ErrorMsg = TStockText::Pick("لم يُحفظ ما أخرجه هذا الطقم من مكوناته عند بيعه، فلا يمكن إرجاعه.",
                                "What this kit took of its parts when it was sold is not kept; it cannot be returned.");
    return false;
  }
  std::map<std::string, Currency> total, open;
  for (const auto& r : sold) {
    total[r.part] += r.out;
    open[r.part] += r.out - r.back;
  }
  std::map<std::string, Currency> left, brought;
  // The share is worked from everything sold but capped at what is still open: if 3 kits took 6
  // and 5 are already back, returning 1 more kit has a share of 2 and brings 1. The same figure is
  // kept in brought for the ledger.
  for (const auto& [part, t] : total) left[part] = brought[part] = std::min(ShareOf(t, qty, soldKits), open[part]);
  const TStockLine& l = scope.Line;
  const TStockLine& s = scope.Source;
  for (const auto& r : sold) {
    Currency& rest = left[r.part];
    const Currency back = std::min(rest, r.out - r.back);
    if (back <= Currency{}) continue;
    // The returning line is recorded at r.cost, the cost at which the part left, and not at the
    // batch's cost today.
    if (!c.exec(kBringSql, {store, r.part, r.batch, r.exp, back}) ||
        !c.exec("UPDATE Trans_kit_parts SET Qty_back = ROUND(COALESCE(Qty_back, 0) + ?, 4)" + kPartRowWhere,
                Join(Join({back}, LineParams(s)), {r.part, r.batch, r.exp})) ||
        !c.exec(kRecordSql, {l.Till ? 1 : 0, l.Store_id, l.Trans_type, l.Cashier_id, l.Trans_id, l.Row_id, r.part,
                             r.batch, r.exp, back, Currency{}, r.cost}))
      return fail();
    rest -= back;
  }
  for (const auto& [part, q] : brought)
    if (!q.isZero() && !ledgerImpl(store, part, year, month, q, Currency{})) return false;
  return kitSetKits(l, kits + qty);
}

// Reverses kitBring from the rows of the returning line itself. It can be refused where a
// give-back is not, since the parts brought in may have been taken from the batch again.
bool TTStock::kitUnbring(const TKitLineScope& scope, int store, Currency qty, int year, int month) {
  db::Connection& c = Db();
  const auto fail = [&] { return Refused(ErrorMsg, c); };
  std::vector<TRecorded> rows;
  Currency kits;
  if (!ReadRecorded(c, scope.Line, rows, kits)) return fail();
  if (kits <= Currency{}) return true;
  const std::map<std::string, Currency> shares = PartShares(rows, &TRecorded::in, qty, kits);
  std::map<std::string, Currency> left = shares;
  const TStockLine& l = scope.Line;
  for (const auto& r : rows) {
    Currency& rest = left[r.part];
    const Currency take = std::min(rest, r.in);
    if (take <= Currency{}) continue;
    const auto s = c.exec(kUnbringSql, {take, store, r.part, r.batch, r.exp, take});
    if (!s) return fail();
    if (s.affected == 0) {  // what came back has left the batch again: that batch is named
      Currency now;
      // Read only for the message, so its result is not checked and now stays zero if nothing is
      // found.
      stockdb::RowBalance(c, store, r.part, r.batch, r.exp, now);  // no row: it holds nothing
      ErrorMsg = TStockText::ReturnedPartsGone(*this, r.part, r.batch, r.exp, now);
      return false;
    }
    // Lowers the source line's returned quantity, so the same parts count as open again for a
    // later return.
    if (scope.HasSource &&
        !c.exec("UPDATE Trans_kit_parts SET Qty_back = ROUND(COALESCE(Qty_back, 0) - ?, 4)" + kPartRowWhere,
                Join(Join({take}, LineParams(scope.Source)), {r.part, r.batch, r.exp})))
      return fail();
    const db::Params key = Join(LineParams(l), {r.part, r.batch, r.exp});
    const bool ok = take == r.in && r.out.isZero()
                        ? static_cast<bool>(c.exec("DELETE FROM Trans_kit_parts" + kPartRowWhere, key))
                        : static_cast<bool>(c.exec(
                              "UPDATE Trans_kit_parts SET Qty_in = ROUND(Qty_in - ?, 4)" + kPartRowWhere,
                              Join({take}, key)));
    if (!ok) return fail();
    rest -= take;
  }
  for (const auto& [part, share] : shares)
    if (!ledgerImpl(store, part, year, month, -share, Currency{})) return false;
  return kitSetKits(l, qty >= kits ? Currency{} : kits - qty);
}

// Moves the line's ledger figures between months when its date changes; the stock in the batches
// and the recorded rows stay as they are. Both dates are yyyymmdd, and a change within one month
// needs no posting.
bool TTStock::MoveKitLineMonth(const TStockLine& line, int from, int to) {
  if (from / 100 == to / 100) return true;
  db::Connection& c = Db();
  TStockCall call(*this);
  if (!call.begun()) return false;
  std::vector<TRecorded> rows;
  Currency kits;
  if (!ReadRecorded(c, line, rows, kits)) return Refused(ErrorMsg, c);
  std::map<std::string, std::pair<Currency, Currency>> moved;  // part -> (in, out)
  for (const auto& r : rows) {
    moved[r.part].first += r.in;
    moved[r.part].second += r.out;
  }
  // Each part is withdrawn from the old month and posted to the new one with its in and out kept
  // apart. The commit comes after the last part, so a failure midway leaves the call uncommitted.
  for (const auto& [part, q] : moved)
    if (!ledgerImpl(line.Store_id, part, from / 10000, from / 100 % 100, -q.first, -q.second) ||
        !ledgerImpl(line.Store_id, part, to / 10000, to / 100 % 100, q.first, q.second))
      return false;
  return call.commit();
}
