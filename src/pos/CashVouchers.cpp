/*
 * Runs the cash box's deposit and draw vouchers as settings and overrides on the shared document
 * screen. CashDocument turns type and shape into a declaration, and the overrides supply the
 * query, defaults, checks and ledger posting. Posting comes in two steps that share stored_: one
 * keeps the old values, the other hands old and new to the ledger in a single call. Refusals leave
 * by exception, with message numbers that belong to the shape of the screen.
 */
#include "pos/CashVouchers.h"

#include <ctime>
#include <utility>

#include "engines/ledger/CashLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/CashBoxTexts.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/SecRecords.h"
#include "frame/vouchers/VoucherPosting.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/report/Value.h"
#include "platform/ui/Abort.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

// The stored values a save takes back, read before the pending edit.
struct TCashVoucher::TStored {
  TVoucherValues values;
};

namespace {

const std::string kCredits = "Credits";
const std::string kDebits = "Debits";

// Works from its argument alone, because the constructor calls it to build the base class, before
// the members of TCashVoucher exist. The line table and line field names are cleared, as the
// header row is the whole document.
TDocumentDecl CashDocument(const TCashVoucherDecl& c) {
  const bool deposit = c.Type == 3;
  TDocumentDecl d;
  if (c.Editor) {
    d.FormName = deposit ? "VoucherDeposit" : "VoucherDraw";
    d.Caption = deposit ? ui::BiStr("إيداع نقدي بالصندوق", "  Cash deposit")
                        : ui::BiStr("سحب نقدي بالصندوق", "Cash draw transaction from box");
    d.ScreenKey = deposit ? "Voucher_Deposit" : "Voucher_Draw";
    d.PrintName = deposit ? "PrintVoucherDeposit" : "PrintVoucherDraw";
    d.Messages.AlreadyDeleted = 3;
    // Opened on no voucher for a new one; a cancel that leaves none closes it.
    d.CloseWhenEmpty = false;
  } else {
    d.FormName = deposit ? "CashDeposit" : "CashDraw";
    d.Caption = deposit ? ui::BiStr("سند إيداع بالصندوق", "  Cash deposit voucher")
                        : ui::BiStr("سند سحب من الصندوق", "  Cash Draw voucher");
    d.ScreenKey = deposit ? "Cash_Deposit" : "Cash_Draw";
    d.PrintName = deposit ? "PrintRep439" : "PrintRep440";
    d.Messages.NotFound = 2;
    d.Messages.AlreadyDeleted = 3;
    d.Messages.ConfirmDelete = 6;
    d.Messages.GotoPrompt = 112;
    d.Messages.GotoDatePrompt = 115;
    d.Messages.BadDate = 1;
  }
  d.Opener = TDocumentOpener::SingleWindow;
  d.Type = c.Type;
  d.HeaderTable = "Vouchers";
  d.LineTable.clear();
  d.StoreField.clear();
  d.RowField.clear();
  d.LineItemField.clear();
  d.ItemsCostField.clear();
  d.DiscAField.clear();
  d.DiscBField.clear();
  d.Lines = false;
  d.Locks.Deleted = true;
  d.Locks.Posted = false;
  d.Locks.StoreFixedOnceLines = false;
  d.PrintKeys = {"Trans_id"};
  return d;
}

TUniMainModule& Module() {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->CashAdm) RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  return *m;
}

db::Connection& Db() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *conn->Db();
}

// Local time as hour times 100 plus minutes: 14:05 gives 1405 and 00:07 gives 7.
int NowHhmm() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 100 + local.tm_min;
}

int IntOf(const db::Field& f, bool old) {
  const db::Value v = old ? f.OldValue() : f.AsValue();
  return ValueInt(v);
}

}  // namespace

TCashVoucher::TCashVoucher(TCashVoucherDecl decl) : TDocumentScreen(CashDocument(decl)), cdecl_(decl) {
  const bool deposit = IsDeposit();
  if (!cdecl_.Editor) {
    Fx.SetItems({
        {1, "التاريخ غير صحيح.", "Incorrect date."},
        {2, "المبلغ غير صحيح.", "Incorrect amount of money."},
        {3, "لايمكن إلغاء أو تعديل سند ملغي.",
         "Editing or deleteing is not allowed because this transaction is already deleted."},
        {6, "سيتم إلغاء سند رقم (@).", "Attempt to delete transaction number (@)."},
        {112, "رقم الحركة", "Trans. number"},
        {115, "تاريخ السند", "Trans date"},
        {117, kMainCashShortA, kMainCashShortE},
    });
  } else {
    Fx.SetItems({
        {1, "الرصيد المتاح بالصندوق لايكفي.", "Not enough cash to draw."},
        {2, "المبلغ غير صحيح.", "Incorrect amount of money."},
        {3, "هذا السجل ملغي.", "This record has been deleted."},
    });
    // The editor saves, cancels, prints, refreshes and closes; the list moves are the
    // journal's.
    for (const char* name : {"btnAdd_db1", "btnEdit_db1", "btnDel_db1", "btnFirst_db1", "btnPrior_db1",
                             "btnNext_db1", "btnLast_db1", "btnGoto"})
      if (ui::Component* c = findComponent(name)) c->Visible = false;
    // Assigning AfterCancel replaces the frame's own handler, so that one is captured and run
    // first. When the cancel leaves no voucher in the dataset, the editor closes.
    Header().AfterCancel = [this, frame = Header().AfterCancel](db::Dataset& ds) {
      if (frame) frame(ds);
      if (ds.Active() && ds.IsEmpty()) Close();
    };
  }
  AddHeaderEdit(deposit ? "xCredits" : "xDebits", AmountField(),
                cdecl_.Editor ? ui::BiStr("المبلغ :", "Amount :") : ui::BiStr("المبلغ", "Amount"), 110);
  AddHeaderEdit("xRemarks", "Remarks", {"ملاحظات", "Remarks"}, 300).MaxLength = 100;
  if (!cdecl_.Editor) {
    add<ui::Label>("lblCurCash", &HeaderPanel()).Caption = ui::BiStr("الرصيد", "Balance");
    curCash_ = &add<ui::Label>("xCurCash", &HeaderPanel());
    OnHeaderField("Trans_date", [this](db::Field&) { showCash(); });
  }
}

const std::string& TCashVoucher::AmountField() const { return IsDeposit() ? kCredits : kDebits; }

[[noreturn]] void TCashVoucher::refuse(int number) {
  RaiseError(Fx.GetItem(number), this);
  // Keeps the [[noreturn]] promise: should RaiseError ever return, control still cannot fall back
  // into the check that refused.
  throw ui::Abort{};
}

Currency TCashVoucher::CurCash() const {
  db::Dataset& h = Header();
  const db::Field* f = h.Active() ? h.FindField("Trans_date") : nullptr;
  const TUniMainModule* m = UniMainModule();
  if (!f || f->IsNull() || !m || !m->CashAdm) return Currency();
  const Currency cash = m->CashAdm->CashAmount(static_cast<int>(f->AsInteger()));
  // A ledger amount of -50 is shown as 0. CheckHeader asks the ledger itself, so its comparison is
  // not affected by this floor.
  return cash < Currency() ? Currency() : cash;
}

void TCashVoucher::showCash() {
  if (!curCash_) return;
  const std::string text = report::FormatNumber(CurCash().raw(), "#,##0.00");
  curCash_->Caption = ui::BiStr(text, text);
}

void TCashVoucher::DocumentChanged() { showCash(); }

void TCashVoucher::OpenVoucher(int Trans_id) {
  // Set before the reopen, since ListStatement puts this number into the editor's query. With 0
  // the Append below then starts a new voucher.
  number_ = Trans_id;
  ReopenList();
  if (Trans_id == 0 && Header().Active()) Header().Append();
}

void TCashVoucher::ListStatement(std::string& sql, db::Params& params) const {
  // The editor selects by type as well as number, so a draw's number given to the deposit editor
  // finds no draw.
  if (cdecl_.Editor) {
    sql = "SELECT * FROM Vouchers WHERE (Trans_type = ?) AND (Trans_id = ?)";
    params = {cdecl_.Type, number_};
    return;
  }
  TDocumentScreen::ListStatement(sql, params);
}

void TCashVoucher::HeaderDefaults(db::Dataset& h) {
  h.FieldByName(kDebits).setAsCurrency(Currency());
  h.FieldByName(kCredits).setAsCurrency(Currency());
  h.FieldByName("Pay_mode").setAsInteger(0);  // cash: the box's money, listed in the cash book
  h.FieldByName("User_id").setAsInteger(SessionUserId());
  // The editors stamp a new voucher with the time of day the journal orders by.
  if (cdecl_.Editor) h.FieldByName("Trans_time").setAsInteger(NowHhmm());
}

void TCashVoucher::CheckHeader(db::Dataset& h) {
  const int date = IntOf(h.FieldByName("Trans_date"), false);
  if (date <= 0 || !IsValidDateInt(date)) refuse(1);
  const Currency amount = FieldAsCurr(h.FieldByName(AmountField()), false);
  // The amount must be above zero: the direction of the money lies in the column, Debits or
  // Credits, not in the sign.
  if (amount <= Currency() || !amount.inRange()) refuse(2);
  if (cdecl_.Editor && !IsDeposit()) {
    // The cash up to the draw's date, the stored draw given back when it falls in it.
    Currency available = Module().CashAdm->CashAmount(date);
    const bool stored = h.State() != db::DatasetState::Insert;
    // If the ledger gives 100 and the stored draw was 40, available becomes 140: a new amount of
    // 140 passes and 140.01 is refused. A stored draw dated after the new date was not part of the
    // 100, so nothing is added for it.
    if (stored && IntOf(h.FieldByName("Trans_date"), true) <= date)
      available += FieldAsCurr(h.FieldByName(kDebits), true);
    if (amount > available) refuse(1);
  }
  h.FieldByName("User_id").setAsInteger(SessionUserId());
  // One stored without a pay mode (older databases) is cash too, and says so once saved.
  if (h.FieldByName("Pay_mode").IsNull()) h.FieldByName("Pay_mode").setAsInteger(0);
}

// With TakeBack it only remembers the old values and leaves the ledger untouched; the other step
// does the posting. When no TakeBack came before, stored is null and Save is told that there are
// no earlier values.
void TCashVoucher::PostHeader(db::Dataset& h, TPosting p) {
  auto values = [&](bool old) {
    TVoucherValues v;
    v.Trans_type = cdecl_.Type;
    v.Trans_date = IntOf(h.FieldByName("Trans_date"), old);
    v.Debits = FieldAsCurr(h.FieldByName(kDebits), old);
    v.Credits = FieldAsCurr(h.FieldByName(kCredits), old);
    return v;
  };
  if (p == TPosting::TakeBack) {
    // Taken back with the application below, so the box sees the net move of the edit.
    stored_ = std::make_shared<TStored>();
    stored_->values = values(true);
    return;
  }
  // Moved out and cleared before anything below can raise, so a failed save leaves no old values
  // behind for the next one to pick up.
  const std::shared_ptr<TStored> stored = std::move(stored_);
  stored_.reset();
  TVoucherPosting posting(*Module().CashAdm, Db(), SessionIsRTL());
  if (posting.Save(stored ? &stored->values : nullptr, values(false))) return;
  // A lack of cash gets the screen's own text: 117 in the list screens, 1 in the draw editor. The
  // deposit editor has no such text, so it falls through to the posting's ErrorMsg, as other
  // failures do.
  if (posting.CashRefused) {
    if (!cdecl_.Editor) refuse(117);
    if (!IsDeposit()) refuse(1);
  }
  RaiseError(posting.ErrorMsg, this);
}

// The ledger engine does the deletion. Its false result is raised as an error, so that the caller
// does not carry on as if the voucher had been deleted.
void TCashVoucher::CancelDocument(const TDocumentKey& key) {
  TUniMainModule& m = Module();
  if (!m.CashAdm->DeleteVoucher(key.Trans_type, key.Trans_id, SessionIsRTL())) RaiseError(m.CashAdm->ErrorMsg, this);
}

TCashDeposit::TCashDeposit() : TCashVoucher({3, false}) {}
TCashDraw::TCashDraw() : TCashVoucher({4, false}) {}
TVoucherDeposit::TVoucherDeposit() : TCashVoucher({3, true}) {}
TVoucherDraw::TVoucherDraw() : TCashVoucher({4, true}) {}

void OpenCashDeposit() { ShowDocumentScreen<TCashDeposit>(true); }
void OpenCashDraw() { ShowDocumentScreen<TCashDraw>(true); }

namespace {

// Reuses an editor that is already open, moving it to the requested voucher instead of showing a
// second window. A new one is shown with false, because OpenVoucher itself starts the new voucher
// when the number is 0.
template <class F>
void openEditor(const char* key, int Trans_id) {
  if (!HasPermission(key, "Open")) return;
  F* f = OpenDocumentScreen<F>();
  if (!f) f = ShowDocumentScreen<F>(false);
  else f->BringToFront();
  if (f) f->OpenVoucher(Trans_id);
}

}  // namespace

void OpenVoucherDeposit(int Trans_id) { openEditor<TVoucherDeposit>("Voucher_Deposit", Trans_id); }
void OpenVoucherDraw(int Trans_id) { openEditor<TVoucherDraw>("Voucher_Draw", Trans_id); }
