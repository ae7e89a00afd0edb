#include "sales/PostponedSale.h"

#include <string>

#include "engines/ledger/CashLedger.h"
#include "engines/stock/StockTransactions.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"
#include "sales/SaleLines.h"
#include "foundation/routines/DatabaseReadError.h"

namespace {

std::string gone() {
  return LangText("الفاتورة لم تعد مؤجلة أو لم تعد موجودة.", "The invoice is no longer postponed or no longer exists.");
}

void exec(const std::string& sql, const db::Params& p, ui::Form* form) {
  Tx11AdoConnection* conn = SessionConn();
  db::Connection* c = conn ? conn->Db() : nullptr;
  if (!c) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."), form);
  const db::ExecResult r = c->exec(sql, p);
  if (!r.ok) RaiseDatabaseError(r.error, {}, form);
  if (r.affected == 0) RaiseError(gone(), form);
}

// A postponed sale (type 11) as it stands now: the list's row may predate a change of its
// lines or its cancellation.
TPostponedInvoice storedSale(const TPostponedInvoice& inv, ui::Form* form) {
  Tx11AdoConnection* conn = SessionConn();
  const db::QueryResult r = conn->Db()->query(
      "SELECT Cust_id, Trans_date, Net_cost FROM Trans_a WHERE Store_id = ? AND Trans_type = 11 AND Trans_ID = ? "
      "AND Deleted = 0 AND Postponed <> 0",
      {inv.Store_id, inv.Trans_id});
  if (!r) RaiseDatabaseReadError(r.error, {}, form);
  if (r.empty()) RaiseError(gone(), form);
  TPostponedInvoice now = inv;
  now.Cust_id = r.rows[0][0].isNull() ? -1 : static_cast<int>(r.rows[0][0].AsInteger());
  now.Trans_date = static_cast<int>(r.rows[0][1].AsInteger());
  now.Net_cost = ValueMoney(r.rows[0][2]);
  return now;
}

// The postponed sale's net joins the customer's ledger (customer -1 is no customer: nothing).
void postNet(const TPostponedInvoice& inv, ui::Form* form) {
  if (inv.Cust_id < 0 || inv.Net_cost.isZero()) return;
  TUniMainModule* m = UniMainModule();
  TCashLedger* ledger = m ? m->CashAdm.get() : nullptr;
  if (!ledger) RaiseError(LangText("دفتر الحسابات غير متاح.", "The ledger is not available."), form);
  if (!ledger->UpdateCustLedger(inv.Cust_id, inv.Cust_id, inv.Trans_date, inv.Trans_date, inv.Net_cost, Currency{},
                                false))
    RaiseError(ledger->ErrorMessage(), form);
}

}  // namespace

void TakeBackFromPostponement(const TPostponedInvoice& inv, const std::string& noStockMessage, ui::Form* form) {
  // One unit from the first step: the engines would otherwise commit their own postings
  // before a later step is refused.
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db() || !conn->Db()->beginUnit())
    RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."), form);
  if (inv.Trans_type == 11) {
    const TPostponedInvoice now = storedSale(inv, form);
    if (!ValidateBeforeOut(form, 11, now.Trans_id, false)) RaiseError(noStockMessage, form);
    postNet(now, form);
    if (!OutBillFromStock(form, 11, now.Trans_id, true))
      RaiseError(LangText("تعذر إخراج أصناف الفاتورة من المخزون.", "The invoice's items could not leave stock."), form);
    if (!ChangeTransTypeAndId(form, 11, now.Trans_id, now.Store_id, 7, now.Trans_id, false))
      RaiseError(LangText("تعذر تحويل الفاتورة المؤجلة إلى فاتورة مبيعات.",
                          "The postponed invoice could not become a sales invoice."),
                 form);
    // Its lines' profit is over what the release took, whatever their parts or batches
    // cost when they were typed.
    sales::CostReleasedSaleLines(now.Store_id, now.Trans_id);
    return;
  }
  // A sale's saves on the sales invoice screen put its net on the customer's ledger
  // already: it only stops being postponed.
  exec("UPDATE Trans_a SET Postponed = 0 WHERE Trans_id = ? AND Trans_type = ? AND Store_id = ? AND Postponed <> 0 "
       "AND Deleted = 0",
       {inv.Trans_id, inv.Trans_type, inv.Store_id}, form);
}
