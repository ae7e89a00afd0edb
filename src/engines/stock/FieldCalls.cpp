/*
 * Passes stock movements and month postings from a line's fields to the engine that SessionStock
 * returns. Engine raises an error when the session has none, and Shown reports a refusal with the
 * engine's own text. ReserveStockFields and UpdatePurchaseOrderFields use neither and answer a
 * plain false. UseOldValues selects which version of the fields is read, while quantities given by
 * the caller are passed on unchanged, so the two must describe the same version of the line.
 * MoveLineOutFromFields builds on MoveAndPostLedgerFromFields and can reach the engine up to three
 * times for one line.
 */
#include "engines/stock/FieldCalls.h"

#include <string>

#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"

namespace {

// The session's engine; a session without one cannot move stock at all.
TTStock& Engine() {
  TTStock* e = SessionStock();
  // The dereference below needs RaiseError to leave the function; callers of Engine use the
  // reference without a null test.
  if (!e)
    RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  return *e;
}

// Returns true whatever ok is: a refusal travels through ShowTranslatedError, so a caller cannot
// read it from the result.
bool Shown(TTStock& e, bool ok) {
  if (!ok) ShowTranslatedError(e.ErrorMessage());
  return true;
}

}  // namespace

void UpdateItemLedgerFromFields(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Trans_date,
                                Currency Qty_in, Currency Qty_out, bool UseOldValues) {
  TTStock& e = Engine();
  Shown(e, e.UpdateItemLedger(Store_id, Item_id, Trans_date, Qty_in, Qty_out, UseOldValues));
}

// An int has no old value. With UseOldValues the item and date are read as stored but the store is
// posted as given, so a caller reversing a line passes the store it was saved with.
void UpdateItemLedgerFromFields(int Store_id, const db::Field& Item_id, const db::Field& Trans_date, Currency Qty_in,
                                Currency Qty_out, bool UseOldValues) {
  TTStock& e = Engine();
  Shown(e, e.UpdateItemLedger(Store_id, Item_id, Trans_date, Qty_in, Qty_out, UseOldValues));
}

bool OutFromStockFields(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Batch_id,
                        const db::Field& Exp_date, const db::Field& Unit_id, Currency Unit_qty, Currency Qty_out,
                        bool UseOldValues) {
  TTStock& e = Engine();
  return Shown(e, e.OuTfrxomStock(Store_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty_out, UseOldValues));
}

bool OutFromStockFields(int Store_id, const db::Field& Item_id, const db::Field& Batch_id, const db::Field& Exp_date,
                        const db::Field& Unit_id, Currency Unit_qty, Currency Qty_out, bool UseOldValues) {
  TTStock& e = Engine();
  return Shown(e, e.OuTfrxomStock(Store_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty_out, UseOldValues));
}

bool MoveAndPostLedgerFromFields(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Batch_id,
                                 const db::Field& Exp_date, const db::Field& Unit_id, const db::Field& Trans_date,
                                 Currency Unit_qty, Currency Qty_in, Currency Qty_out, bool UseOldValues) {
  TTStock& e = Engine();
  // DoMoveAndPostLedger takes plain values and no flag, so old or current is chosen here for each
  // field. Unit_qty is outside that choice and must already belong to the same version.
  auto text = [UseOldValues](const db::Field& f) { return UseOldValues ? f.OldValue().AsString() : f.AsString(); };
  // A date of 20240315 posts to year 2024, month 3. With UseOldValues it is the old date, so a
  // reversal lands in the month of the stored line.
  const int date = FieldAsInt(Trans_date, UseOldValues);
  return Shown(e, e.DoMoveAndPostLedger(text(Store_id), text(Item_id), FieldAsInt(Batch_id, UseOldValues),
                                        FieldAsInt(Exp_date, UseOldValues), FieldAsInt(Unit_id, UseOldValues),
                                        Unit_qty, Qty_in, Qty_out, IntDateYear(date), IntDateMonth(date)));
}

bool MoveLineOutFromFields(db::Dataset& l, Currency q, bool old, bool difference) {
  // The stored flag selects the fields and Unit_qty together, so the unit of one version is not
  // paired with the unit quantity of the other.
  auto out = [&l](Currency qty, bool stored) {
    return MoveAndPostLedgerFromFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Batch_id"),
                                       l.FieldByName("Exp_date"), l.FieldByName("Unit_id"), l.FieldByName("Trans_date"),
                                       FieldAsCurr(l.FieldByName("Unit_qty"), stored), Currency{}, qty, stored);
  };
  if (!difference) return out(q, old);
  // With 5 stored and 8 entered, q is 3 and this attempt takes only those 3. It bypasses Shown, so
  // a refusal here shows nothing and falls through to the two full movements.
  TTStock& e = Engine();
  const int date = FieldAsInt(l.FieldByName("Trans_date"));
  if (e.DoMoveAndPostLedger(l.FieldByName("Store_id").AsString(), l.FieldByName("Item_id").AsString(),
                            FieldAsInt(l.FieldByName("Batch_id")), FieldAsInt(l.FieldByName("Exp_date")),
                            FieldAsInt(l.FieldByName("Unit_id")), FieldAsCurr(l.FieldByName("Unit_qty")), Currency{}, q,
                            IntDateYear(date), IntDateMonth(date)))
    return true;
  // The old quantity goes back before the new one leaves: -5 with the old fields, then 8 with the
  // current ones, still 3 net. In the other order the 8 would meet a balance without the returned
  // 5.
  return out(-FieldAsCurr(l.FieldByName("Qty_out"), true), true) && out(FieldAsCurr(l.FieldByName("Qty_out")), false);
}

bool AddToStockFields(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Batch_id,
                      const db::Field& Exp_date, const db::Field& Unit_id, Currency Unit_qty, Currency Qty_in,
                      Currency Cost, bool UseOldValues) {
  TTStock& e = Engine();
  // Unit_qty, Qty_in and Cost are plain amounts without an old value, so a reversal needs the
  // stored line's amounts from the caller.
  return Shown(e, e.AddToStock(Store_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty_in, Cost, UseOldValues));
}

bool AddToStockFields(int Store_id, const db::Field& Item_id, const db::Field& Batch_id, const db::Field& Exp_date,
                      const db::Field& Unit_id, Currency Unit_qty, Currency Qty_in, Currency Cost, bool UseOldValues) {
  TTStock& e = Engine();
  return Shown(e, e.AddToStock(Store_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty_in, Cost, UseOldValues));
}

bool ReserveStockFields(const db::Field& Store_id, const db::Field& Item_id, const db::Field& Batch_id,
                        const db::Field& Exp_date, const db::Field& Unit_id, Currency Unit_qty, Currency Qty,
                        bool UseOldValues) {
  TTStock* e = SessionStock();
  // A missing engine and a refused reservation both give false; only after the second is there an
  // engine whose ErrorMessage can be read.
  return e && e->ReserveStock(Store_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty, UseOldValues);
}

bool UpdatePurchaseOrderFields(const db::Field& Store_id, const db::Field& Trans_id, const db::Field& Item_id,
                               bool UseOldValues, Currency Qty) {
  TTStock* e = SessionStock();
  if (!e) return false;
  const std::string item = UseOldValues ? Item_id.OldValue().AsString() : Item_id.AsString();
  return e->DoUpdatePurchaseOrder(FieldAsInt(Store_id, UseOldValues), FieldAsInt(Trans_id, UseOldValues), item, Qty);
}

bool StockTransferFields(const db::Field& Store_id, int Trans_Type, int Trans_id) {
  TTStock& e = Engine();
  // Both stores come from one field, the old value first and the current one second, so the edit
  // must still be pending when this runs. Nothing here tests that the two differ.
  return Shown(e, e.StockTransferTrans(FieldAsInt(Store_id, true), FieldAsInt(Store_id, false), Trans_Type, Trans_id));
}
