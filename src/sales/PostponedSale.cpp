#include "sales/PostponedSale.h"

#include <string>

#include "engines/ledger/CashLedger.h"
#include "engines/stock/StockTransactions.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"

namespace {

void exec(const std::string& sql, const db::Params& p, ui::Form* form) {
  Tx11AdoConnection* conn = SessionConn();
  db::Connection* c = conn ? conn->Db() : nullptr;
  if (!c) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."), form);
  const db::ExecResult r = c->exec(sql, p);
  if (!r.ok) RaiseError(r.error, form);
  if (r.affected == 0)
    RaiseError(LangText("الفاتورة لم تعد مؤجلة أو لم تعد موجودة.", "The invoice is no longer postponed or no longer exists."),
               form);
}

// The invoice's net joins the customer's ledger (customer -1 is no customer: nothing).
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
    if (!ValidateBeforeOut(form, 11, inv.Trans_id, false)) RaiseError(noStockMessage, form);
    postNet(inv, form);
    if (!OutBillFromStock(form, 11, inv.Trans_id, true))
      RaiseError(LangText("تعذر إخراج أصناف الفاتورة من المخزون.", "The invoice's items could not leave stock."), form);
    if (!ChangeTransTypeAndId(form, 11, inv.Trans_id, inv.Store_id, 7, inv.Trans_id, false))
      RaiseError(LangText("تعذر تحويل الفاتورة المؤجلة إلى فاتورة مبيعات.",
                          "The postponed invoice could not become a sales invoice."),
                 form);
    return;
  }
  postNet(inv, form);
  exec("UPDATE Trans_a SET Postponed = 0 WHERE Trans_id = ? AND Trans_type = ? AND Store_id = ? AND Postponed <> 0",
       {inv.Trans_id, inv.Trans_type, inv.Store_id}, form);
}
