// Add, take out and reserve on batch rows, the kit rules, and the balance query.
#include "engines/stock/BatchCost.h"
#include "engines/stock/KitBalance.h"
#include "engines/stock/KitLine.h"
#include "engines/stock/MovementSql.h"
#include "engines/stock/StockInternal.h"
#include "foundation/routines/Converters.h"
#include "platform/db/Field.h"
#include "platform/db/ReadFailure.h"

namespace {

// Opens the refusals and failures of a reservation; a Terse reservation that finds no balance row
// leaves it as the whole message.
constexpr const char* kReservePrefix = "[ReserveStock]\r\n";

// A positive addition creates the row or grows it; it can never break Qty_out <= Qty_in.
constexpr const char* kAddSql =
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (?, ?, ?, ?, ?, 0) "
    "ON CONFLICT (Store_id, Item_id, Batch_id, Exp_date) DO UPDATE SET "
    "Qty_in = ROUND(COALESCE(Items_stock.Qty_in, 0) + excluded.Qty_in, 4)";
// A negative addition (a reversal) passes only while the batch still holds it.
constexpr const char* kReverseAddSql =
    "UPDATE Items_stock SET Qty_in = ROUND(COALESCE(Qty_in, 0) + ?, 4) "
    "WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? AND Exp_date = ? "
    "AND ROUND(COALESCE(Qty_in, 0) + ?, 4) >= ROUND(COALESCE(Qty_out, 0), 4)";

// Gives the text fields of a line by the same old-or-current choice that UseOldValues makes for
// the numeric ones, so a whole key comes from one state of the record.
std::string FieldText(const db::Field& f, bool old) { return old ? f.OldValue().AsString() : f.AsString(); }

// A movement that one statement makes whole needs no savepoint: the statement either
// changed its row or nothing. Outside a unit of work it runs in a unit of its own,
// committed when the row changed.
enum class Single { Done, Declined, Failed };
// Must be asked before the statement runs: afterwards the answer could reflect the unit the
// statement itself runs in, and a caller's unit would be taken for our own.
Single RunSingle(db::Connection& c, const char* sql, const db::Params& params) {
  const bool ownUnit = !c.inUnitOfWork();
  const auto r = c.exec(sql, params);
  // Inside a caller's unit the change is left for the caller to commit. In a unit of its own the
  // movement counts as Done only once the commit succeeds; a failed commit is Failed, not
  // Declined, so it is not tried again by the longer path.
  if (r && r.affected > 0) return !ownUnit || c.commit() ? Single::Done : Single::Failed;
  if (ownUnit) c.rollback();  // nothing was written
  // A statement that ran but matched no row is Declined, which callers take as a reason to go the
  // longer way; one that did not run is a database failure and ends the call.
  return r ? Single::Declined : Single::Failed;
}

}  // namespace

// ---- add ----

bool TTStock::addImpl(int store, const std::string& item, int batch, int exp, int unit, Currency qty, Currency cost,
                      Wording w, int depth) {
  if (qty.isZero()) return true;
  db::Connection& c = Db();
  // Depth 0 is the line as the caller named it, and only there may kitLineMove take it over. When
  // it reports the line handled, nothing below runs: no spreading, no batch rows and no last cost.
  if (depth == 0) {
    bool handled = false;
    if (!kitLineMove(KitMove::Add, store, item, qty, handled)) return false;
    if (handled) return true;
  }
  // A kit holds no stock of its own: what comes in is its parts.
  std::vector<TKitPart> leaves;
  if (!spreadOrRefuse(kAddPrefix, item, qty, depth, leaves)) return false;
  // Each leaf is a statement of its own, so a refusal at the third leaf comes after the first two
  // have changed. Nothing is undone here: callers hold a TStockCall open around this and commit
  // only on true.
  for (const auto& [leaf, q] : leaves) {
    // A zero share must not reach the statements below: it would go to the reversal, which matches
    // no row when the batch has none and would refuse the whole line over nothing.
    if (q.isZero()) continue;
    if (q > Currency{}) {
      if (!c.exec(kAddSql, {store, leaf, batch, exp, q})) {
        ErrorMsg = TStockText::DbFailure(kAddPrefix, c);
        return false;
      }
      continue;
    }
    // q is bound twice, first as the change and last for the guard. With Qty_in 10 and Qty_out 7,
    // a q of -3 leaves 7 and passes; -4 would leave 6, below what has gone out, so no row matches
    // and nothing is written.
    const auto r = c.exec(kReverseAddSql, {q, store, leaf, batch, exp, q});
    if (!r) {
      ErrorMsg = TStockText::DbFailure(kAddPrefix, c);
      return false;
    }
    // No row matched: either the batch has no row in this store or too little of it is left. The
    // balance is read after the fact and only words the refusal; it decides nothing.
    if (r.affected == 0) {
      Currency before;
      stockdb::RowBalance(c, store, leaf, batch, exp, before);
      // A return's line gives back what it brought: the batch it came back to is named.
      const TKitLineScope* scope = TKitLineScope::Current();
      ErrorMsg = kAddPrefix + (w != Wording::Full ? TStockText::BalanceTemplate() + before.toString()
                               : scope && scope->HasSource && depth == 0
                                   ? TStockText::ReturnedGoodsGone(*this, leaf, batch, exp, before)
                                   : TStockText::BalanceRefusal(*this, leaf, before));
      return false;
    }
  }
  // The last cost wins, in every unit of the item by the units' factors: a box of 4 bought
  // at 48.10 makes the strip's last cost 12.025. Only the item named by the caller: a kit's
  // components keep their own costs.
  if (w == Wording::Full && depth == 0 && cost > Currency{} && !SetLastCost(c, item, unit, cost)) {
    ErrorMsg = TStockText::DbFailure(kAddPrefix, c);
    return false;
  }
  return true;
}

// Turns an item and quantity into the leaf movements that addImpl and outImpl apply, and puts any
// failure into ErrorMsg under the caller's prefix. The leaves are to be used only when it returns
// true.
bool TTStock::spreadOrRefuse(const char* prefix, const std::string& item, Currency qty, int depth,
                             std::vector<TKitPart>& leaves) {
  TKitSpread spread(Db());
  switch (spread.spread(item, qty, leaves, depth)) {
    case TKitSpread::Result::Done:
      return true;
    case TKitSpread::Result::Unreadable:
      ErrorMsg = TStockText::DbFailure(prefix, Db());
      return false;
    case TKitSpread::Result::TooDeep:
      ErrorMsg = std::string(prefix) + TStockText::KitTooDeep(spread.tooDeepAt());
      return false;
  }
  return false;
}

// Unit_qty is ignored and Qty_in goes into the batch row as it stands, with no conversion by unit.
// Unit_id serves only the wording of refusals and the last cost.
bool TTStock::DoAddToStock(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date,
                           int Unit_id, Currency /*Unit_qty*/, Currency Qty_in, Currency Cost) {
  if (Qty_in.isZero()) return true;
  // Nothing below reads it by name: it has its effect by being alive, so it has to be a named
  // local declared ahead of the movement, not a temporary.
  const TRefusalUnit lineUnit(Item_id, Unit_id);
  int store = 0;
  if (!storeNumber(Store_id, store)) return false;
  // The common case in one statement: a plain item, no new cost. A kit or a refused
  // reversal goes the whole way, which also words the refusal.
  if (Cost <= Currency{}) {
    db::Connection& c = Db();
    // The sign picks the statement: 5 creates or grows the row, -5 needs a row that still holds
    // it. The parameter orders differ, as the reversal takes the quantity first and again after
    // the key. Item_id comes once more at the end of both, for the test that the item is a plain
    // one.
    const Single done = Qty_in > Currency{}
                            ? RunSingle(c, kAddPlainSql, {store, Item_id, Batch_id, Exp_date, Qty_in, Item_id})
                            : RunSingle(c, kReverseAddPlainSql,
                                        {Qty_in, store, Item_id, Batch_id, Exp_date, Qty_in, Item_id});
    if (done == Single::Done) return true;
    // Declined passes both tests and falls through to addImpl, which starts the movement over. It
    // cannot count twice, because a declined statement changed no row.
    if (done == Single::Failed) {
      ErrorMsg = TStockText::DbFailure(kAddPrefix, c);
      return false;
    }
  }
  // From here the movement and the last cost stand or fall together: every return before
  // call.commit() leaves them uncommitted.
  TStockCall call(*this);
  if (!call.begun()) return false;
  if (!addImpl(store, Item_id, Batch_id, Exp_date, Unit_id, Qty_in, Cost, Wording::Full, 0)) return false;
  return call.commit();
}

bool TTStock::DoAddToStock_(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date,
                            Currency Qty_in, Currency /*Cost*/) {
  if (Qty_in.isZero()) return true;
  int store = 0;
  if (!storeNumber(Store_id, store)) return false;
  TStockCall call(*this);
  if (!call.begun()) return false;
  // Unit 0 goes with a zero cost: addImpl uses the unit only to set the last cost, and neither
  // Terse wording nor a cost of zero gets that far. So this form never changes an item's last
  // cost, whatever Cost it was given.
  if (!addImpl(store, Item_id, Batch_id, Exp_date, 0, Qty_in, Currency{}, Wording::Terse, 0)) return false;
  return call.commit();
}

// ---- take out and reserve ----

bool TTStock::outImpl(Out kind, int store, const std::string& item, int batch, int exp, Currency qty, Wording w,
                      int depth) {
  // A negative quantity is valid here and gives goods back: cancelImpl passes -out, so a line that
  // took 6 comes through as -6. Only zero has nothing to do.
  if (qty.isZero()) return true;
  const char* prefix = kind == Out::Take ? kOutPrefix : kReservePrefix;
  db::Connection& c = Db();
  if (depth == 0) {
    bool handled = false;
    if (!kitLineMove(kind == Out::Take ? KitMove::Take : KitMove::Reserve, store, item, qty, handled)) return false;
    if (handled) return true;
  }
  // A kit's own row is not touched: its components leave stock.
  std::vector<TKitPart> leaves;
  if (!spreadOrRefuse(prefix, item, qty, depth, leaves)) return false;
  for (const auto& [leaf, q] : leaves) {
    if (q.isZero()) continue;
    // The two statements do not take the same parameters: a reservation has the quantity twice
    // ahead of the key, a take-out once, and both have it again after the key. Changing either SQL
    // text means changing its list here.
    const auto r = kind == Out::Take ? c.exec(kOutSql, {q, store, leaf, batch, exp, q})
                                     : c.exec(kReserveSql, {q, q, store, leaf, batch, exp, q});
    if (!r) {
      ErrorMsg = TStockText::DbFailure(prefix, c);
      return false;
    }
    if (r.affected > 0) continue;
    Currency before;
    // Reached when the guard matched no row. Without a balance to quote the message depends on
    // wording and kind; with one, the figure goes into the text.
    if (!stockdb::RowBalance(c, store, leaf, batch, exp, before)) {
      if (w == Wording::Full)
        ErrorMsg = prefix + TStockText::OutOfStock();
      else if (kind == Out::Reserve)
        ErrorMsg = prefix;
      // the recalculation's take-out twin leaves the text of the last refusal
      return false;
    }
    if (w == Wording::Full)
      ErrorMsg = prefix + TStockText::BalanceRefusal(*this, leaf, before);
    else if (kind == Out::Take)
      ErrorMsg = prefix + TStockText::BalanceTemplate() + before.toString();
    else
      ErrorMsg = prefix +
                 TStockText::Pick("لايمكن اتمام هذه العملية رصيد الصنف الحالى: ",
                                  "Can't make this operation.Current item amount is : ") +
                 before.toString();
    return false;
  }
  return true;
}

namespace {
// Runs body inside one TStockCall and commits only if it returns true. Body sets ErrorMsg itself.
// It is called before Atomic returns, so the lambdas may capture their caller's parameters by
// reference.
template <class F>
bool Atomic(TTStock& e, F&& body) {
  TStockCall call(e);
  if (!call.begun()) return false;
  if (!body()) return false;
  return call.commit();
}
}  // namespace

bool TTStock::DoOuTfrxomStock(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date,
                              int Unit_id, Currency /*Unit_qty*/, Currency Qty_out) {
  if (Qty_out.isZero()) return true;
  const TRefusalUnit lineUnit(Item_id, Unit_id);
  int store = 0;
  if (!storeNumber(Store_id, store)) return false;
  db::Connection& c = Db();
  // Unlike an addition, one statement serves both signs, and there is no cost to rule it out, so
  // every nonzero take-out tries it first. A Declined result has written nothing, and outImpl then
  // repeats the movement in full.
  const Single done = RunSingle(c, kOutPlainSql, {Qty_out, store, Item_id, Batch_id, Exp_date, Qty_out, Item_id});
  if (done == Single::Done) return true;
  if (done == Single::Failed) {
    ErrorMsg = TStockText::DbFailure(kOutPrefix, c);
    return false;
  }
  // A kit, or a refusal to word.
  return Atomic(*this, [&] { return outImpl(Out::Take, store, Item_id, Batch_id, Exp_date, Qty_out, Wording::Full, 0); });
}

bool TTStock::DoOuTfrxomStock_(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date,
                               Currency Qty_out) {
  if (Qty_out.isZero()) return true;
  int store = 0;
  if (!storeNumber(Store_id, store)) return false;
  // Goes straight to outImpl without the single statement. No unit is passed, so there is no
  // TRefusalUnit either, and a refusal quotes the bare balance.
  return Atomic(*this,
                [&] { return outImpl(Out::Take, store, Item_id, Batch_id, Exp_date, Qty_out, Wording::Terse, 0); });
}

bool TTStock::DoReserveStock(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date,
                             int Unit_id, Currency /*Unit_qty*/, Currency Qty) {
  if (Qty.isZero()) return true;
  const TRefusalUnit lineUnit(Item_id, Unit_id);
  int store = 0;
  if (!storeNumber(Store_id, store)) return false;
  // Reservations have no single-statement attempt: plain items and kits alike go through outImpl.
  return Atomic(*this, [&] { return outImpl(Out::Reserve, store, Item_id, Batch_id, Exp_date, Qty, Wording::Full, 0); });
}

bool TTStock::DoReserveStock_(const std::string& Store_id, const std::string& Item_id, int Batch_id, int Exp_date,
                              Currency Qty) {
  if (Qty.isZero()) return true;
  int store = 0;
  if (!storeNumber(Store_id, store)) return false;
  return Atomic(*this,
                [&] { return outImpl(Out::Reserve, store, Item_id, Batch_id, Exp_date, Qty, Wording::Terse, 0); });
}

// ---- balance ----

Currency TTStock::amountImpl(const std::string& item, int store, int batch, int exp) {
  db::Connection& c = Db();
  if (!stockdb::IsKit(c, item)) {
    Currency b;
    // A batch without a balance row counts as zero, so callers cannot tell a batch never stocked
    // from one used up.
    return stockdb::RowBalance(c, store, item, batch, exp, b) ? b : Currency{};
  }
  // A kit's parts leave their own batches whatever batch its line names.
  Currency kits;
  // A failed read throws instead of returning zero, which would pass for a kit that is out of
  // stock. Callers of both GetCurrentItemAmount forms must be ready for the exception.
  if (!ReadKitsHeld(c, store, item, kits)) throw db::DatabaseReadError(c.lastError(), "Items_stock");
  return kits;
}

Currency TTStock::GetCurrentItemAmount(const std::string& Item_id, int Store_id, int Batch_id, int Exp_date) {
  return amountImpl(Item_id, Store_id, Batch_id, Exp_date);
}

Currency TTStock::GetCurrentItemAmount_(const std::string& Item_id, int Store_id, int Batch_id, int Exp_date) {
  return amountImpl(Item_id, Store_id, Batch_id, Exp_date);
}

// ---- forms on dataset fields ----

bool TTStock::AddToStock(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Batch_id,
                         const db::Field& Exp_date, const db::Field& Unit_id, Currency Unit_qty, Currency Qty_in,
                         Currency Cost, bool UseOldValues) {
  // UseOldValues covers the store, item, batch, expiry and unit, but not the quantities or Cost:
  // the caller must pass those that belong to the same state of the line. Undoing an edited line,
  // for instance, takes the old key with the old quantity negated.
  return DoAddToStock(FieldText(Store_id, UseOldValues), FieldText(Item_id, UseOldValues),
                      FieldAsInt(Batch_id, UseOldValues), FieldAsInt(Exp_date, UseOldValues),
                      FieldAsInt(Unit_id, UseOldValues), Unit_qty, Qty_in, Cost);
}

bool TTStock::AddToStock(int Store_id, const db::Field& Item_id, const db::Field& Batch_id, const db::Field& Exp_date,
                         const db::Field& Unit_id, Currency Unit_qty, Currency Qty_in, Currency Cost,
                         bool UseOldValues) {
  // The number is made text so that this form takes the same path, storeNumber included, as a
  // store read from a field.
  return DoAddToStock(std::to_string(Store_id), FieldText(Item_id, UseOldValues), FieldAsInt(Batch_id, UseOldValues),
                      FieldAsInt(Exp_date, UseOldValues), FieldAsInt(Unit_id, UseOldValues), Unit_qty, Qty_in, Cost);
}

bool TTStock::OuTfrxomStock(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Batch_id,
                            const db::Field& Exp_date, const db::Field& Unit_id, Currency Unit_qty, Currency Qty_out,
                            bool UseOldValues) {
  return DoOuTfrxomStock(FieldText(Store_id, UseOldValues), FieldText(Item_id, UseOldValues),
                         FieldAsInt(Batch_id, UseOldValues), FieldAsInt(Exp_date, UseOldValues),
                         FieldAsInt(Unit_id, UseOldValues), Unit_qty, Qty_out);
}

bool TTStock::OuTfrxomStock(int Store_id, const db::Field& Item_id, const db::Field& Batch_id,
                            const db::Field& Exp_date, const db::Field& Unit_id, Currency Unit_qty, Currency Qty_out,
                            bool UseOldValues) {
  return DoOuTfrxomStock(std::to_string(Store_id), FieldText(Item_id, UseOldValues),
                         FieldAsInt(Batch_id, UseOldValues), FieldAsInt(Exp_date, UseOldValues),
                         FieldAsInt(Unit_id, UseOldValues), Unit_qty, Qty_out);
}

bool TTStock::ReserveStock(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Batch_id,
                           const db::Field& Exp_date, const db::Field& Unit_id, Currency Unit_qty, Currency Qty,
                           bool UseOldValues) {
  return DoReserveStock(FieldText(Store_id, UseOldValues), FieldText(Item_id, UseOldValues),
                        FieldAsInt(Batch_id, UseOldValues), FieldAsInt(Exp_date, UseOldValues),
                        FieldAsInt(Unit_id, UseOldValues), Unit_qty, Qty);
}
