/*
 * Implements the cash deposit and cash draw vouchers as one document screen whose draw_ flag picks
 * type 4 or type 3. The declaration describes a document with a header and no lines, and the
 * overrides supply its list, defaults, amount check, ledger posting and cancelling. Saving checks
 * the box's cash, numbers a new voucher and then moves the ledger; cancelling checks the cash with
 * the amounts reversed before the voucher is deleted. The box is chosen by the voucher's own
 * terminal in both cases.
 */
#include "pos/PosCashVoucher.h"

#include <string>

#include "engines/ledger/CashLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/Permissions.h"
#include "frame/security/Registries.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "pos/PosLedgerCalls.h"

namespace {

// Gives 0 when there is no main module or setup data; openCashVoucher then opens nothing.
int terminal() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData->POSNo : 0;
}

// One declaration serves both vouchers, so a setting without a draw test applies to both. The line
// table and the line, cost and discount fields are cleared because the voucher is a header only.
TDocumentDecl CashVoucherDecl(bool draw) {
  TDocumentDecl d;
  d.FormName = draw ? "POSCashDraw" : "POSCashDeposit";
  d.Caption = draw ? ui::BiStr("سند سحب من صندوق  نقاط البيع", "POS Cash draw voucher")
                   : ui::BiStr("سند إيداع بالصندوق نقاط بيع", "POS Cash deposit voucher");
  d.ScreenKey = draw ? "POS_Cash_Draw" : "POS_Cash_Deposit";
  d.Opener = TDocumentOpener::SingleWindow;
  d.HeaderTable = "POS_Vouchers";
  d.LineTable.clear();
  // A voucher is named by its terminal, type and number.
  d.StoreField = "POS_id";
  d.Store = TDocumentStoreRule::Typed;
  d.RowField.clear();
  d.LineItemField.clear();
  d.ItemsCostField.clear();
  d.DiscAField.clear();
  d.DiscBField.clear();
  // Must agree with the types that ListStatement and PostHeader derive from draw_.
  d.Type = draw ? 4 : 3;
  d.Lines = false;
  d.Locks.StoreFixedOnceLines = false;
  // These numbers point at the Fx texts set in the constructor; renumber both together.
  d.Messages.BadDate = 1;
  d.Messages.NotFound = 2;
  d.Messages.AlreadyDeleted = 3;
  d.Messages.ConfirmDelete = 6;
  d.Messages.GotoPrompt = 112;
  d.OpenWhenEmpty = true;
  d.PrintName = draw ? "PrintRep469" : "PrintRep468";
  d.PrintKeys = {"Trans_id"};
  return d;
}

db::Connection& sessionDb() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *conn->Db();
}

}  // namespace

// The base class gets its declaration from the same flag that draw_ keeps, so the screen's type
// cannot change after construction.
TPOSCashVoucher::TPOSCashVoucher(bool draw) : TDocumentScreen(CashVoucherDecl(draw)), draw_(draw) {
  Fx.SetItems({
      {1, "التاريخ غير صحيح.", "Incorrect date."},
      {2, "المبلغ غير صحيح.", "Incorrect amount of money."},
      {3, "لايمكن إلغاء أو تعديل سند ملغي.",
       "Editing or deleteing is not allowed because this transaction is already deleted."},
      {6, "سيتم إلغاء سند رقم (@).", "Attempt to delete transaction number (@)."},
      {112, "رقم الحركة", "Trans. number"},
      {117, "سيصبح رصيد الصندوق مكشوفاً ، لايمكن الاستمرار.", "Cash becomes negative amount. Can't continue this process."},
  });
  ui::Panel& p = HeaderPanel();
  AddHeaderEdit("xAmount", amountField(), {"المبلغ", "Amount"}, 100).Filter = ui::KeyFilter::Number;
  AddHeaderEdit("xRemarks", "Remarks", {"ملاحظات", "Remarks"}, 250);
  add<ui::Label>("lblCurCash", &p).Caption = ui::BiStr("الرصيد", "Balance");
  balance_ = &add<ui::Label>("xCurCash", &p);
  // F12 saves the voucher as it saves a sale's line at the till: the key the button names.
  if (auto* save = dynamic_cast<ui::Button*>(findComponent("btnSave_db1")))
    save->Caption = save->Hint = ui::BiStr("حفظ [F12]", "Save [F12]");
}

// The statement contains constants only, so no parameters are bound. Deleted vouchers appear just
// when the setup asks for them; without setup data they stay hidden. The terminal is in the order
// because terminals number separately and the same number can occur at several.
void TPOSCashVoucher::ListStatement(std::string& sql, db::Params&) const {
  // Every terminal's vouchers of the type.
  const TUniMainModule* m = UniMainModule();
  const bool showDeleted = m && m->SetupData && m->SetupData->Show_Del_Document;
  sql = "SELECT * FROM POS_Vouchers WHERE (Trans_type = " + std::to_string(draw_ ? 4 : 3) + ")" +
        (showDeleted ? "" : " AND (Deleted = 0)") + " ORDER BY Trans_id, POS_id";
}

// A new voucher belongs to this station's terminal and is cash. Both amounts start at zero, so the
// side the voucher does not use holds a number and not a null.
void TPOSCashVoucher::HeaderDefaults(db::Dataset& h) {
  h.FieldByName("POS_id").setAsInteger(terminal());
  h.FieldByName("Pay_mode").setAsInteger(0);
  h.FieldByName("Credits").setAsCurrency(Currency{});
  h.FieldByName("Debits").setAsCurrency(Currency{});
}

// Zero, negative and out-of-range amounts stop the save with message 2.
void TPOSCashVoucher::CheckHeader(db::Dataset& h) {
  const Currency amount = FieldMoney(h.FieldByName(amountField()));
  if (amount <= Currency{} || !amount.inRange()) RaiseError(Fx.GetItem(2), this);
}

// Posts new and changed vouchers alike. A draw changed from 100 to 150 takes back 100 on its old
// date and posts 150 on its new one.
void TPOSCashVoucher::PostHeader(db::Dataset& h, TPosting p) {
  // A save of a stored voucher moves the box from its old amount to its new one here, in
  // one go; there is nothing to take back first.
  if (p == TPosting::TakeBack) return;
  // Edit state means the row is already stored; its old amounts and date are then needed to undo
  // the earlier posting. For a new voucher they are zero.
  const bool stored = h.State() == db::DatasetState::Edit;
  const int pos = FieldInt(h.FieldByName("POS_id"));
  const int type = draw_ ? 4 : 3;
  const int date = FieldInt(h.FieldByName("Trans_date"));
  const Currency credits = FieldMoney(h.FieldByName("Credits")), debits = FieldMoney(h.FieldByName("Debits"));
  const Currency oldCredits = stored ? ValueMoney(h.FieldByName("Credits").OldValue()) : Currency{};
  const Currency oldDebits = stored ? ValueMoney(h.FieldByName("Debits").OldValue()) : Currency{};
  const int oldDate = stored ? static_cast<int>(h.FieldByName("Trans_date").OldValue().AsInteger()) : 0;
  // Checked before a number is drawn or the ledger moves, with old and new amounts together, so an
  // edit is judged by its net effect.
  if (!POSValidateCashLedgerF(date, true, type, credits, debits, oldCredits, oldDebits, POSCriterionOf(pos)))
    RaiseError(Fx.GetItem(117), this);
  if (h.State() == db::DatasetState::Insert) {
    // Numbers run per terminal and type, drawn under the lock.
    db::Connection& c = sessionDb();
    // The key holds type and terminal: a deposit at terminal 2 locks "Trans_id#3#2". The lock must
    // precede the MAX query, or two saves could read the same highest number.
    LockNextKeyOrFail(c, "POS_Vouchers", "Trans_id#" + std::to_string(type) + "#" + std::to_string(pos), this);
    const auto r = c.query("SELECT MAX(Trans_id) FROM POS_Vouchers WHERE Trans_type = ? AND POS_id = ?", {type, pos});
    ReadOrFail(r, "POS_Vouchers next number", this);
    // With no vouchers yet MAX is null and numbering starts at 1. The 64-bit sum lets the limit be
    // tested before the cast to int.
    const std::int64_t next = (r.scalar().isNull() ? 0 : r.scalar().AsInteger()) + 1;
    if (next > 2147483647) RaiseError(LangText("لا توجد أرقام متاحة.", "No voucher numbers are left."), this);
    h.FieldByName("Trans_id").setAsInteger(static_cast<int>(next));
  }
  bool ok = true;
  // Both branches put money in before taking money out. With 60 in the box, a draw raised from 100
  // to 150 goes 60, 160, 10; the other order would pass through -90. A failed step keeps the next
  // one from running.
  if (draw_) {
    if (stored && !oldDebits.isZero()) ok = POSUpdateCashLedgerOf(pos, oldDate, Currency{}, -oldDebits);
    ok = ok && POSUpdateCashLedgerOf(pos, date, Currency{}, debits);
  } else {
    ok = POSUpdateCashLedgerOf(pos, date, credits, Currency{});
    if (stored && !oldCredits.isZero()) ok = ok && POSUpdateCashLedgerOf(pos, oldDate, -oldCredits, Currency{});
  }
  // Stops the save, so the voucher is not stored without its ledger entry.
  if (!ok) throw ui::Abort{};
}

// Reads the stored voucher by its full key, since a number alone does not identify it, and works
// on the box of the key's terminal.
void TPOSCashVoucher::CancelDocument(const TDocumentKey& key) {
  db::Connection& c = sessionDb();
  if (!c.inUnitOfWork() && !c.beginUnit()) RaiseDbError(c.lastError(), this);
  const auto r = c.query("SELECT Trans_date, Credits, Debits FROM POS_Vouchers WHERE POS_id = ? AND Trans_type = ? "
                         "AND Trans_id = ?",
                         {key.Store_id, key.Trans_type, key.Trans_id});
  ReadOrFail(r, "POS_Vouchers voucher to cancel", this);
  if (r.empty()) RaiseError(Fx.GetItem(2), this);
  const std::string cri = POSCriterionOf(key.Store_id);
  // Cancelling is checked as a voucher with negated amounts: undoing a deposit of 100 counts as
  // -100 coming in, which is refused if that money has already left the box.
  if (!POSValidateCashLedgerF(static_cast<int>(r.rows[0][0].AsInteger()), false, key.Trans_type, -ValueMoney(r.rows[0][1]),
                              -ValueMoney(r.rows[0][2]), Currency{}, Currency{}, cri))
    RaiseError(Fx.GetItem(117), this);
  TUniMainModule* m = UniMainModule();
  if (!m || !m->CashAdm || !m->CashAdm->POSDeleteVoucher(key.Trans_type, key.Trans_id, SessionIsRTL(), cri, key.Store_id))
    throw ui::Abort{};
}

// Shows the cash as of the voucher's date, not today's. It leaves early while the label or a
// header row does not exist yet.
void TPOSCashVoucher::DocumentChanged() {
  if (!balance_ || !Header().Active() || Header().IsEmpty()) return;
  const db::Dataset& h = Header();
  const int date = FieldInt(h.FieldByName("Trans_date"));
  // A missing date gives zero without asking the ledger. A negative balance is shown as 0.00.
  Currency cash = date < 1 ? Currency{} : POSCashAmountF(date, POSCriterionOf(terminal()));
  if (cash < Currency{}) cash = Currency{};
  balance_->Caption = cash.toFixed(2);
}

namespace {

// F is the screen class and key the right asked for it. The permission comes first; a station
// without a terminal number then opens nothing.
template <class F>
void openCashVoucher(const char* key) {
  CheckOpenPermission(key);
  if (terminal() <= 0) return;
  ShowDocumentScreen<F>(true);
}

}  // namespace

// The key must match the screen key in CashVoucherDecl and in the registration below.
void OpenPOSCashDeposit() { openCashVoucher<TPOSCashDeposit>("POS_Cash_Deposit"); }
void OpenPOSCashDraw() { openCashVoucher<TPOSCashDraw>("POS_Cash_Draw"); }

// Action names such as "POS_CashDeposit" lack the second underscore of the screen keys such as
// "POS_Cash_Deposit"; the two are registered separately and are not interchangeable.
void RegisterPosCashVouchers() {
  RegisterProc("POS_CashDeposit", [] { OpenPOSCashDeposit(); });
  RegisterProc("POS_CashDraw", [] { OpenPOSCashDraw(); });
  RegisterScreen("POS_Cash_Deposit", "POS Cash deposit voucher", "سند إيداع بالصندوق نقاط بيع");
  RegisterScreen("POS_Cash_Draw", "POS Cash draw voucher", "سند سحب من صندوق  نقاط البيع");
}
