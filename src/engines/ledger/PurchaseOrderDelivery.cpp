// The delivered quantity of a purchase-order line.
#include "engines/ledger/CashLedger.h"
#include "engines/ledger/LedgerSql.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"

namespace {

// A missing field gives an empty value. OldValue is what the field held before the current edit.
db::Value FieldValue(const db::Field* f, bool UseOld) {
  if (!f) return {};
  return UseOld ? f->OldValue() : f->AsValue();
}

}  // namespace

// UseOldValues aims at the order line named before the edit; Qty is still added as passed, so
// taking a delivery back needs a negative Qty.
bool TCashLedger::UpdatePurchaseOrder(const db::Field* Store_id, const db::Field* Trans_id, const db::Field* Item_id,
                                      Currency Qty, bool ISRight, bool UseOldValues) {
  return DoUpdatePurchaseOrder(static_cast<int>(FieldValue(Store_id, UseOldValues).AsInteger()),
                               static_cast<int>(FieldValue(Trans_id, UseOldValues).AsInteger()),
                               FieldValue(Item_id, UseOldValues).AsString(), Qty, ISRight);
}

// One statement: Delivered + Qty kept between 0 and the ordered quantity, on the first
// line of the order that holds the item.
bool TCashLedger::DoUpdatePurchaseOrder(int Store_id, int Trans_id, const std::string& Item_id, Currency Qty,
                                        bool ISRight) {
  const std::string prefix = std::string("[UpdatePurchaseOrder]") + ledger::kCrLf;
  db::Connection* c = conn();
  if (!c) return Fail(prefix + DBCashConn.ErrorMessage);
  // This condition appears twice in the statement, in the outer WHERE and in the subquery, so its
  // three values are bound twice.
  const std::string line = "(Trans_Type = 1) AND (Store_id = ?) AND (Trans_id = ?) AND (Item_id = ?)";
  const std::string sum = "ROUND(" + ledger::Z("Delivered") + " + ?, 4)";
  // With 10 ordered and 8 delivered, adding 5 gives 13 and stores 10; adding -9 gives -1 and
  // stores 0. MIN(Row_id) limits the change to one line when an item is repeated in the order,
  // otherwise each line would receive the full Qty.
  const std::string sql = "UPDATE Purchase_b SET Delivered = CASE WHEN " + sum + " > " + ledger::Z("Qty") + " THEN " +
                          ledger::Z("Qty") + " WHEN " + sum + " < 0 THEN 0 ELSE " + sum + " END WHERE " + line +
                          " AND Row_id = (SELECT MIN(Row_id) FROM Purchase_b WHERE " + line + ")";
  ledger::Unit unit(c);
  if (!unit.Started()) return Fail(prefix + c->lastError());
  // Qty is bound three times because the sum is written three times in the CASE, ahead of the
  // WHERE values.
  auto r = c->exec(sql, {Qty, Qty, Qty, Store_id, Trans_id, Item_id, Store_id, Trans_id, Item_id});
  if (!r.ok) {
    unit.Finish(false);
    return Fail(prefix + r.error);
  }
  // Zero rows means that no such line exists. A line whose quantity stays the same after the
  // limits still counts as affected.
  if (r.affected == 0) {
    unit.Finish(false);
    return Fail(prefix + (ISRight ? "رقم المستودع أو رقم طلب الشراء أو رقم الصنف غير صحيح."
                                  : "Either store number, purchase order or item number is incorrect."));
  }
  if (!unit.Finish(true)) return Fail(prefix + c->lastError());
  return true;
}
