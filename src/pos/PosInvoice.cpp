// The till screen: its declaration, messages, opening, buttons and keys. The header's
// rules, checks and vouchers are in PosInvoiceHeader.cpp, the lines' in PosInvoiceLines.cpp.
#include "pos/PosInvoice.h"

#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/routines/SqlOrFail.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/documents/LineMoney.h"
#include "frame/security/Permissions.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PopupMenu.h"
#include "platform/ui/controls/RefusedTyping.h"
#include "pos/PosReceipt.h"
#include "pos/ReceiptOptions.h"
#include "pos/SaleDue.h"
#include "pos/TerminalClaims.h"
#include "pos/UnpaidSales.h"

namespace {

// A label that shows nothing and is told when the browser draws the till whole again (the
// page reloaded, a tab restored): the browser would give the keys to the first box it finds.
class TDrawnWholeNotice : public ui::Label {
 public:
  std::function<void()> OnDrawnWhole;
  void afterSync(bool opened) override {
    if (opened && OnDrawnWhole) OnDrawnWhole();
  }
};

TPosRejectOpener& rejectOpener() {
  static TPosRejectOpener opener;
  return opener;
}

TDocumentDecl PosInvoiceDecl() {
  TDocumentDecl s;
  s.FormName = "PosInvoice";
  s.Caption = {"  فواتير نقاط البيع", "  POS invoices"};
  s.ScreenKey = "Pos_Invoice";
  s.Opener = TDocumentOpener::SingleWindow;
  s.HeaderTable = "Trans_pos_a";
  s.LineTable = "Trans_pos_b";
  s.Type = 7;
  s.Locks.Posted = true;
  s.Messages.NotFound = 1;
  s.Messages.AlreadyDeleted = 4;
  s.Messages.ConfirmDelete = 5;
  s.Messages.GotoPrompt = 112;
  s.Messages.BadDate = 6;
  // The till stores a new invoice at once and takes an empty one up again later.
  s.CloseWhenEmpty = false;
  s.RemoveLinelessOnClose = false;
  s.Money = documents::TillMoneyFields();
  s.LineSums = documents::MoneyLineSums(s.Money);
  s.NumberFields = {"Disc_b"};
  s.LineNumberFields = {"Disc_b"};
  // A typed batch is one of the store's, its expiry and price taken as the picker's are.
  s.LineBatchFromStock = true;
  s.TypedBatchPrice = true;
  s.HeaderRule = documents::DiscountAndExtraRule();
  return s;
}

int terminal() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData->POSNo : 0;
}

}  // namespace

void SetPosRejectOpener(TPosRejectOpener opener) { rejectOpener() = std::move(opener); }

TPosInvoice::TPosInvoice() : TDocumentScreen(PosInvoiceDecl()) {
  Fx.SetItems({
      {1, "رقم السجل المحدد غير موجود.", "The specified record number not found."},
      {2, "سجل محدد", "Go to"},
      {3, "رقم السند", "Trans. number"},
      {4, "هذا السند ملغي. لايمكن التعديل أو الإلغاء.", "This transaction already deleted. Can't edit or delete."},
      {5, "سيتم إلغاء السند رقم (@).", "Attempt to delete transaction number (@)."},
      {6, "تاريخ الحركة غير صحيح.", "Incorrect transaction date."},
      {7, "رقم العميل غير صحيح.", "Incorrect customer number."},
      {8, "التعامل مع هذا العميل غير متاح.", "The specified customer is currently suspended."},
      {9, "التعامل مع هذا المندوب غير متاح.", "The specified commissary is currently suspended."},
      {10, "نسبة الخصم أو مبلغ الخصم غير صحيح.", "Invalid discount percentage or amount."},
      {11, "رقم الشحنة أو تاريخ إنتهاء الصلاحية غير صحيح.", "Either batch number or expire date incorrect."},
      {12, "وحدة القياس غير صحيحة.", "Incorrect measurement unit."},
      {13, "الكمية غير صحيحة.", "Invalid quantity."},
      {14, "السعر غير صحيح.", "Invalid price."},
      {15, "العميل تخطى حد الإئتمان المخصص له.", "The customer exceeded his credits limit."},
      {16, "تم إرجاع كمية من الصنف. لايمكن التعديل أو الإلغاء.", "Some quantity has been rejected. Can't edit or delete record."},
      {17, "لم يتم تسديد الفاتورة", "Ivoice not billed yet"},
      {18, "تم سداد أو إرجاع أصناف لهذا السند ولايمكن الإلغاء او التعديل.",
       "Some payments or some items has been rejected. Can't delete or edit ."},
      {111, "تحديد", "Go to"},
      {112, "رقم الفاتورة", "Invoice no."},
      {115, "تاريخ الفاتورة", "Invoice date"},
      {116, "اسم العميل", "Customer"},
      {117, "اسم المستودع غير صحيح .", "Incorrect store name ."},
      {119, "القيمة المسددة أكبر من إجمالى الفاتورة.", "Paid Amount greater than net cost.  "},
      {120, "من فضلك تأكد من توصيل الطابعة.", "Please check printer connection."},
      {121, "رقم المستودع غير صحيح.", "Invalid store id."},
      {131, "سيصبح رصيد الصندوق مكشوفا.لا يمكن الاستمرار.", "Cash becomes negative amount. Can't continue this process."},
  });
  buildHeader();
  buildGrid();
  bindHeaderRules();
  bindLineRules();
  wrapLineEvents();

  auto button = [this](const char* name, std::function<void()> fn) {
    if (auto* b = dynamic_cast<ui::Button*>(findComponent(name))) b->OnClick = std::move(fn);
  };
  button("btnAdd_db1", [this] { AskNewSale(); });
  button("btnSave_db1", [this] { SaveInvoice(); });
  button("btnDel_db1", [] {});
  button("btnPrint", [this] { PrintButton(); });
  button("btnRefresh", [] {});
  button("btnClose", [this] { AskClose(); });
  // Moving to another sale (First, Prior, Next, Last, every go-to) keeps a line scanned into
  // this one: it is saved here first, as F12 would, so that it never lands in (or is refused
  // by) the sale moved to; a refused line stops the move and stays to be mended.
  auto beforeScroll = Header().BeforeScroll;
  Header().BeforeScroll = [this, beforeScroll](db::Dataset& ds) {
    db::Dataset& l = Lines();
    if (l.Active() && l.IsEditing()) {
      if (!l.FieldByName("Item_id").AsString().empty()) l.Post();
      else if (l.State() == db::DatasetState::Insert) l.Cancel();
    }
    if (beforeScroll) beforeScroll(ds);
  };
  labelLineButtons();
  // A tender typed and not saved keeps the till on its sale: a move to another sale would
  // save it on the way without a word (a short one leaving the sale due unsaid). Go to and
  // each of its entries refuse it; the other moves are closed while the header is typed in.
  const auto stayWhileTenderTyped = [this](std::function<void()> move) {
    return [this, move = std::move(move)] {
      refuseWhileTenderTyped({"تبقى شاشة البيع على الفاتورة.", "The till stays on it."});
      if (move) move();
    };
  };
  if (auto* go = dynamic_cast<ui::Button*>(findComponent("btnGoto"))) go->OnClick = stayWhileTenderTyped(go->OnClick);
  if (auto* menu = dynamic_cast<ui::PopupMenu*>(findComponent("Menu"))) {
    for (const auto& item : menu->items())
      if (item->OnClick) item->OnClick = stayWhileTenderTyped(item->OnClick);
  }
  // A till sale is dated by the day it is sold on: its date is shown, never typed or picked.
  if (auto* date = dynamic_cast<ui::DBEdit*>(findComponent("edtTrans_date"))) {
    date->ReadOnly = true;
    date->SideButton = false;
    date->OnButtonClick = nullptr;
  }
  auto& drawn = add<TDrawnWholeNotice>("TillDrawnWhole");
  drawn.Visible = false;
  drawn.OnDrawnWhole = [this] { keysHome(); };
  // Escape comes to the till from the lines too, whatever the line's state: it gives up
  // what is typed and never leaves a sale.
  Grid().Keys.push_back("Escape");

  auto beforeEdit = Header().BeforeEdit;
  Header().BeforeEdit = [this, beforeEdit](db::Dataset& ds) {
    checkHeaderEdit();
    if (beforeEdit) beforeEdit(ds);
  };
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { screenKey(k); };
  // The terminal is free again as soon as its till closes.
  auto close = OnClose;
  OnClose = [this, close](ui::CloseAction& action) {
    // A till taken over by another session leaves the invoice as it was stored: the
    // taking till goes on with it.
    if (close && !takenOver_) close(action);
    if (action == ui::CloseAction::None) return;
    pos::ReleaseTerminal(claim_);
    claim_ = {};
  };
  auto create = OnCreate;
  OnCreate = [this, create] {
    if (create) create();
    if (closed()) return;
    pos_ = terminal();
    posCriterion_ = "(POS_ID=" + std::to_string(pos_) + ")";
  };
}

TPosInvoice::~TPosInvoice() { pos::ReleaseTerminal(claim_); }

bool TPosInvoice::IsPaid() const {
  const db::Dataset& h = Header();
  return h.Active() && !h.IsEmpty() && pos::SalePaid(pos::SaleMoneyOf(h));
}

void TPosInvoice::ListStatement(std::string& sql, db::Params& params) const {
  TDocumentScreen::ListStatement(sql, params);
  // The store's sales of this terminal only: Prior, Next, First, Last and every go-to move
  // among them, and a number of another terminal's sale is not found.
  const auto order = sql.rfind(" ORDER BY ");
  sql.insert(order == std::string::npos ? sql.size() : order, " AND (Cashier_id = ?)");
  params.emplace_back(pos_);
}

void TPosInvoice::OpenLookups() {
  if (!usesBatches()) {
    Grid().removeColumn("Batch_id");
    Grid().removeColumn("Exp_date");
  }
}

// ---------------------------------------------------------------------------------------
// Starting, saving, paying, printing

int TPosInvoice::newestOfToday() {
  const TUniMainModule* m = UniMainModule();
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return 0;
  const auto r = conn->Db()->query(
      "SELECT MAX(Trans_id) FROM Trans_pos_a WHERE Trans_type = 7 AND Cashier_id = ? AND Store_id = ? "
      "AND Trans_date = ? AND Deleted = 0",
      {pos_, m ? m->CurStore_id : 0, TodayIntDate()});
  ReadOrFail(r, "Trans_pos_a newest invoice", this);
  return ValueInt(r.scalar());
}

void TPosInvoice::StartInvoice() {
  db::Dataset& h = Header();
  if (!h.Active()) return;
  if (h.IsEditing()) h.Cancel();
  showWarning(false);
  const TUniMainModule* m = UniMainModule();
  // The terminal's newest invoice of today in this store, while it has no lines, is the
  // next invoice already: shown again, and no number is taken.
  const int newest = newestOfToday();
  const TDocumentKey key{m ? m->CurStore_id : 0, 7, newest};
  if (newest > 0 && !HasLines(key) && GotoKey(key)) {
    MarkNewDocument();
    DocumentChanged();
    StartLine();
    return;
  }
  h.Append();
  if (FieldInt(h.FieldByName("Store_id")) > 0) h.Post();
  StartLine();
}

void TPosInvoice::OpenOnTerminal() {
  const TUniMainModule* m = UniMainModule();
  Tx11AdoConnection* conn = SessionConn();
  std::vector<pos::TUnpaidSale> unpaid;
  if (Header().Active() && conn && conn->Db()) unpaid = pos::UnpaidSalesOf(*conn->Db(), pos_, m ? m->CurStore_id : 0);
  // A sale left unpaid (the till closed on it, the browser gone, New answered Yes), of any
  // day: its goods are out of stock and its money not taken. The newest goes on here, even
  // behind a newer empty sale, and the cashier reads why, with every other one left so.
  if (unpaid.empty() || !GotoKey({unpaid[0].Store_id, 7, unpaid[0].Trans_id}) || IsPaid() || IsDeleted()) {
    StartInvoice();
    return;
  }
  MarkNewDocument();
  DocumentChanged();
  StartLine();
  const int date = unpaid[0].Trans_date;
  std::string text = date == TodayIntDate()
                         ? LangText("الفاتورة @1 من فواتير اليوم في نقطة البيع هذه غير مسددة: عدد الأصناف @2، الصافي @3. ",
                                    "Invoice @1 of today at this till is not paid: lines @2, net @3. ")
                         : ReplaceStr(LangText("الفاتورة @1 بتاريخ @4 في نقطة البيع هذه غير مسددة: عدد الأصناف @2، الصافي @3. ",
                                               "Invoice @1 of @4 at this till is not paid: lines @2, net @3. "),
                                      "@4", SessionDateText(date), 0);
  // The cure named is one that works: a sale part paid or returned keeps its lines.
  text += pos::SaleLinesClosed(pos::SaleMoneyOf(Header(), true))
              ? LangText("تُعرض الآن ليسدد الباقي (دفع نقدي كامل [F11])؛ دُفع أو أُرجع جزء منها فلا تتغير أصنافها. "
                         "زر جديد يبدأ فاتورة أخرى ويتركها غير مسددة.",
                         "It is shown so that the rest is paid (Full Cash Payment [F11]); part of it was paid or "
                         "returned, so its lines do not change. New starts another sale and leaves it unpaid.")
              : LangText("تُعرض الآن لتسدد (دفع نقدي كامل [F11]) أو تحذف أصنافها؛ زر جديد يبدأ فاتورة أخرى ويتركها غير مسددة.",
                         "It is shown so that it is paid (Full Cash Payment [F11]) or its lines deleted; New starts "
                         "another sale and leaves it unpaid.");
  text = saleText(text);
  if (unpaid.size() > 1)
    text += LangText(" وغير مسددة أيضاً في نقطة البيع هذه: ", " Also not paid at this till: ") +
            pos::UnpaidSalesText({unpaid.begin() + 1, unpaid.end()}, unpaid) + ".";
  ui::ShowMessage(ui::MsgKind::Warning, text);
}

std::string TPosInvoice::saleText(const std::string& text) {
  const db::Dataset& h = Header();
  const TDocumentKey key = CurrentKey();
  Tx11AdoConnection* conn = SessionConn();
  std::int64_t lines = 0;
  if (conn && conn->Db()) {
    const auto r = conn->Db()->query(
        "SELECT COUNT(*) FROM Trans_pos_b WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ?",
        {key.Store_id, key.Trans_type, key.Trans_id});
    ReadOrFail(r, "Trans_pos_b lines of the sale", this);
    lines = r.scalar().AsInteger();
  }
  std::string out = ReplaceStr(text, "@1", std::to_string(key.Trans_id), 0);
  out = ReplaceStr(out, "@2", std::to_string(lines), 0);
  // The net, and what is due of it once part was paid or returned.
  const pos::TSaleMoney m = pos::SaleMoneyOf(h, true);
  std::string net = documents::MoneyText(m.Net);
  if (pos::SaleDue(m) != m.Net) net += LangText("، المطلوب ", ", due ") + documents::MoneyText(pos::SaleDueShown(m));
  return ReplaceStr(out, "@3", net, 0);
}

bool TPosInvoice::settledAsStored() const {
  return HasDocument() && !pos::SaleOwes(pos::SaleMoneyOf(Header(), true)) && HasLines(CurrentKey());
}

bool TPosInvoice::SaleInProgress() const {
  // Something is still due, as stored: a sale whose lines charge nothing is settled too.
  return HasDocument() && !IsDeleted() && pos::SaleOwes(pos::SaleMoneyOf(Header(), true)) && HasLines(CurrentKey());
}

void TPosInvoice::askLeavingSale(const std::string& question, std::function<void(TPosInvoice&)> then) {
  auto later = Later(*this);
  ui::Confirm(saleText(question),
              [later, then](int result) {
                later([result, then](TDocumentScreen& s) {
                  auto& till = static_cast<TPosInvoice&>(s);
                  if (result != ui::mrYes) {
                    till.StartLine();
                    return;
                  }
                  till.giveUpTyping();
                  then(till);
                });
              },
              false);
}

void TPosInvoice::readShownSale() {
  db::Dataset& h = Header();
  db::Dataset& l = Lines();
  if (!HasDocument() || h.IsEditing()) return;
  // The new line waiting untouched is no typing: it is given up (the till starts it again).
  if (l.State() == db::DatasetState::Insert && !l.Modified()) l.Cancel();
  if (l.IsEditing()) return;
  h.RefreshRecord();
}

void TPosInvoice::AskClose() {
  readShownSale();
  if (!SaleInProgress()) {
    Close();
    return;
  }
  askLeavingSale(LangText("الفاتورة @1 غير مسددة: عدد الأصناف @2، الصافي @3. هل تريد إغلاق شاشة البيع وتركها غير "
                          "مسددة؟ ستعرضها شاشة البيع عند فتحها مرة أخرى.",
                          "Invoice @1 is not paid: lines @2, net @3. Close the till and leave it unpaid? The till "
                          "shows it again when it opens."),
                 [](TPosInvoice& till) { till.Close(); });
}

void TPosInvoice::AskNewSale() {
  // An invoice without lines is the next sale already.
  if (!HasDocument() || !HasLines(CurrentKey())) {
    StartLine();
    return;
  }
  readShownSale();
  if (!SaleInProgress()) {
    StartInvoice();
    return;
  }
  askLeavingSale(LangText("الفاتورة @1 غير مسددة: عدد الأصناف @2، الصافي @3. هل تريد بدء فاتورة جديدة وتركها غير "
                          "مسددة؟ ستعرضها شاشة البيع عند فتحها مرة أخرى.",
                          "Invoice @1 is not paid: lines @2, net @3. Start a new sale and leave it unpaid? The till "
                          "shows it again when it opens."),
                 [](TPosInvoice& till) { till.StartInvoice(); });
}

void TPosInvoice::keysHome() {
  if (!HasDocument() || linesClosed() || IsDeleted() || !Lines().Active()) return;
  Grid().SetFocus();
}

void TPosInvoice::handleEvent(const std::string& ev, const ui::Args& args) {
  // The window's own close asks as Close does.
  if (ev == "close") AskClose();
  else TDocumentScreen::handleEvent(ev, args);
}

void TPosInvoice::labelLineButtons() {
  // The line buttons name the keys that do the same.
  const struct {
    const char* name;
    ui::BiStr caption;
  } buttons[] = {
      {"btnAdd_db2", {"سطر جديد [F4]", "New line [F4]"}},
      {"btnSave_db2", {"حفظ السطر [F12]", "Save line [F12]"}},
      {"btnCancel_db2", {"تراجع [Ctrl+Z]", "Cancel [Ctrl+Z]"}},
      {"btnDel_db2", {"حذف السطر [Ctrl+Del]", "Delete line [Ctrl+Del]"}},
  };
  for (const auto& b : buttons)
    if (auto* button = dynamic_cast<ui::Button*>(findComponent(b.name))) button->Caption = button->Hint = b.caption;
  auto click = [this](const char* name, std::function<void()> fn) {
    if (auto* b = dynamic_cast<ui::Button*>(findComponent(name))) b->OnClick = std::move(fn);
  };
  click("btnAdd_db2", [this] { StartLine(); });
  click("btnSave_db2", [this] { NewLineAfterSave(); });
  click("btnCancel_db2", [this] {
    giveUpTyping();
    StartLine();
  });
}

bool TPosInvoice::typingInProgress() const {
  const db::Dataset& l = Lines();
  return Header().IsEditing() || (lblRefusedScan_ && lblRefusedScan_->Visible) ||
         (l.IsEditing() && (l.State() != db::DatasetState::Insert || l.Modified()));
}

void TPosInvoice::giveUpTyping() {
  db::Dataset& h = Header();
  db::Dataset& l = Lines();
  if (h.IsEditing()) {
    h.Cancel();
    // A payment given up is typed again over the sale as it is stored now.
    if (HasDocument() && h.State() == db::DatasetState::Browse) h.RefreshRecord();
  }
  if (l.IsEditing()) l.Cancel();
  ui::GiveUpRefusedTypings(*this);
  showRefusedScan({});
}

void TPosInvoice::escapeKey(ui::KeyEvent& k) {
  // With nothing typed and no sale going on, Escape closes the till as it closes every
  // window; otherwise it gives up the typing only, and the next line waits.
  if (!typingInProgress() && !SaleInProgress()) return;
  k.handled = true;
  giveUpTyping();
  StartLine();
}

void TPosInvoice::StartLine() {
  db::Dataset& l = Lines();
  showRefusedScan({});
  if (!HasDocument() || Header().IsEditing() || IsDeleted() || !l.Active()) return;
  if (linesClosed()) {
    // Part paid or returned, the sale takes no more lines: what is left is its due.
    if (!IsPaid())
      if (ui::Component* pay = findComponent("btnFullCashPayment")) pay->SetFocus();
    return;
  }
  // An empty line already waiting is the one to type in.
  if (!(l.State() == db::DatasetState::Insert && l.FieldByName("Item_id").AsString().empty())) {
    if (l.IsEditing()) l.Post();
    l.Append();
  }
  Grid().SelectedField = "Item_id";
  Grid().SetFocus();
}

void TPosInvoice::SaveInvoice() {
  db::Dataset& h = Header();
  if (!h.IsEditing()) return;
  h.Post();
  afterPaidSave(PrintAfterPayment);
}

void TPosInvoice::afterPaidSave(bool print) {
  if (!IsPaid()) {
    sayShortPayment();
    return;
  }
  showLastSale();
  if (print) PrintReceipt();
  StartInvoice();
}

void TPosInvoice::sayShortPayment() {
  const pos::TSaleMoney m = pos::SaleMoneyOf(Header());
  const Currency paid = pos::SalePaidHeld(m);
  if (!HasDocument() || paid.isZero() || !pos::SaleOwes(m)) return;
  std::string text = LangText("الفاتورة @1: المدفوع @2 من @3، والمطلوب @4. تبقى الفاتورة غير مسددة في نقطة البيع هذه حتى "
                              "يُدفع الباقي (دفع نقدي كامل [F11]).",
                              "Invoice @1: paid @2 of @3, due @4. The sale stays not paid at this till until the rest "
                              "is paid (Full Cash Payment [F11]).");
  text = ReplaceStr(text, "@1", std::to_string(CurrentKey().Trans_id), 0);
  text = ReplaceStr(text, "@2", documents::MoneyText(paid), 0);
  text = ReplaceStr(text, "@3", documents::MoneyText(m.Net - m.Returned), 0);
  text = ReplaceStr(text, "@4", documents::MoneyText(pos::SaleDue(m)), 0);
  ui::ShowMessage(ui::MsgKind::Warning, text);
}

void TPosInvoice::saySettledAndMoveOn() {
  // Paid, covered by its returns or charging nothing: a payment key takes nothing, says why
  // and goes on to the next sale rather than stay on one closed.
  const pos::TSaleMoney m = pos::SaleMoneyOf(Header(), true);
  const std::string text =
      !pos::SalePaidHeld(m).isZero()
          ? LangText("الفاتورة @1 مسددة. تبدأ الفاتورة التالية.", "Invoice @1 is paid. The next sale starts.")
      : !m.Returned.isZero()
          ? LangText("لا يبقى شيء للدفع في الفاتورة @1: مرتجعاتها تغطيها. تبدأ الفاتورة التالية.",
                     "Invoice @1 has nothing left to pay: its returns cover it. The next sale starts.")
          : LangText("الفاتورة @1 لا تطلب شيئاً، فلم يؤخذ مبلغ. تبدأ الفاتورة التالية.",
                     "Invoice @1 charges nothing, so nothing was taken. The next sale starts.");
  ui::ShowMessage(ui::MsgKind::Info, ReplaceStr(text, "@1", std::to_string(CurrentKey().Trans_id), 0));
  StartInvoice();
}

void TPosInvoice::fullPayment(const char* field) {
  db::Dataset& h = Header();
  if (!HasDocument()) return;
  // A payment key saves as Save does: not while a box (a tender typed into the cash box) or
  // a cell still shows a typing it refused, which the amount written here would hide.
  ui::RefuseWhileShowingRefused(*this);
  // A line still being typed is saved first: it is part of what is paid.
  db::Dataset& l = Lines();
  if (l.IsEditing() && !l.FieldByName("Item_id").AsString().empty()) l.Post();
  if (l.State() == db::DatasetState::Insert) l.Cancel();
  if (!HasLines(CurrentKey())) {
    StartLine();
    return;
  }
  // Paid over the sale as stored now: a return at another till may have changed what is due
  // since the till read it.
  if (!h.IsEditing()) {
    checkTerminalHeld();
    h.RefreshRecord();
    // Settled since the till read it (its returns at another till cover it).
    if (settledAsStored()) {
      saySettledAndMoveOn();
      return;
    }
    h.Edit();
  }
  // What the other way of paying leaves of the sale's due is paid this way: the net less
  // what its returns took back, less what is paid (or typed) the other way.
  const pos::TSaleMoney m = pos::SaleMoneyOf(h);
  const bool byCash = std::string_view(field) == "Amount_Cash";
  const Currency need = m.Net - m.Returned - (byCash ? m.Card : m.Cash);
  const Currency now = FieldMoney(h.FieldByName(field));
  // Nothing left to pay this way; but cash below 0 (what an older version's return paid out
  // of a sale not paid) comes up to what is needed even when that is 0: it is still owed. A
  // sale owing nothing as stored may owe what is typed now (an extra cost on lines that
  // charge nothing): that is paid too.
  if ((need <= Currency{} && now >= need) || (!pos::SaleOwes(pos::SaleMoneyOf(h, true)) && !pos::SaleOwes(m))) {
    const TDocumentKey key = CurrentKey();
    SaveInvoice();
    // What was typed over a sale that charges nothing is saved, and the till goes on.
    if (HasDocument() && CurrentKey() == key && settledAsStored()) saySettledAndMoveOn();
    return;
  }
  // Cash tendered over what is due is taken as it was typed: the change goes back.
  const bool tendered = byCash && now >= need;
  if (!tendered) h.FieldByName(field).setAsCurrency(need);
  SaveInvoice();
}

void TPosInvoice::FullCashPayment() { fullPayment("Amount_Cash"); }
void TPosInvoice::FullCardPayment() { fullPayment("Amount_Credit"); }

void TPosInvoice::PrintButton() {
  if (!HasDocument() || !HasLines(CurrentKey())) return;
  // A tender typed and not saved yet is no payment: one that pays the sale whole is saved
  // first, as F12 saves it, and the receipt is of the sale as paid; the till then moves on.
  if (Header().IsEditing() && IsPaid()) {
    Header().Post();
    afterPaidSave(true);
    return;
  }
  // Printed as the sale is stored now, as New and Close leave it: a return at another till
  // may have settled it since the till read it.
  const bool owedAsShown = SaleInProgress();
  const bool lineWaiting = Lines().State() == db::DatasetState::Insert && !Lines().Modified();
  readShownSale();
  if (settledAsStored()) {
    PrintReceipt();
    // Settled since it was read (its returns cover it): done with, as the payment keys say.
    if (owedAsShown) saySettledAndMoveOn();
    return;
  }
  // An unpaid invoice: the first press only warns, the next line waiting again.
  if (!warning_) {
    showWarning(true);
    if (lineWaiting) StartLine();
    return;
  }
  showWarning(false);
  if (Header().IsEditing()) {
    SaveInvoice();
    return;
  }
  // The receipt of a sale not paid: the sale stays on the till until it is paid or the
  // cashier answers a question that leaves it.
  PrintReceipt();
  StartLine();
}

void TPosInvoice::showWarning(bool shown) {
  warning_ = shown;
  if (btnWarn_) btnWarn_->Visible = shown;
}

void TPosInvoice::PrintReceipt() {
  if (!HasDocument()) return;
  const db::Dataset& h = Header();
  // What was tendered and handed back, when this invoice was the one just paid; otherwise
  // what was paid, and no change.
  const Currency paid = pos::SalePaidHeld(pos::SaleMoneyOf(h, true));
  const bool justPaid = paidKey_.Trans_id > 0 && paidKey_.Trans_id == FieldInt(h.FieldByName("Trans_id")) &&
                        paidKey_.Store_id == FieldInt(h.FieldByName("Store_id"));
  const Currency tendered = justPaid ? tendered_ : paid, change = justPaid ? change_ : Currency{};
  try {
    CallPrint("PrintRep443", {h.FieldByName("Store_id").AsValue(), h.FieldByName("Trans_id").AsValue(),
                              h.FieldByName("Cashier_id").AsValue(), documents::MoneyText(tendered),
                              documents::MoneyText(change)});
  } catch (const ui::Abort&) {
    throw;
  } catch (const std::exception&) {
    // The invoice is saved; only its receipt could not be shown.
    ShowErrorMsg(this, Fx.GetItem(120));
  }
}

void TPosInvoice::RejectItems() {
  if (!HasDocument()) return;
  const db::Dataset& h = Header();
  if (!rejectOpener()) {
    ShowErrorMsg(nullptr, NotRegisteredText("ShowPOSReject"));
    return;
  }
  rejectOpener()(FieldInt(h.FieldByName("Trans_id")), FieldInt(h.FieldByName("Store_id")),
                 FieldInt(h.FieldByName("Cashier_id")));
}

// ---------------------------------------------------------------------------------------
// Keys

void TPosInvoice::screenKey(ui::KeyEvent& k) {
  db::Dataset& h = Header();
  db::Dataset& l = Lines();
  const bool plain = !k.ctrl && !k.alt && !k.shift;
  if (k.ctrl && k.key == "Delete") {
    k.handled = true;
    // The new line waiting is given up by Escape; Ctrl+Del deletes a saved line.
    if (l.State() == db::DatasetState::Insert) {
      giveUpTyping();
      StartLine();
    } else {
      DeleteLine();
    }
  } else if (k.alt && (k.key == "x" || k.key == "X")) {
    k.handled = true;
    AskClose();
  } else if (plain && k.key == "Escape") {
    escapeKey(k);
  } else if (k.ctrl && (k.key == "z" || k.key == "Z")) {
    // The header's edit is given up first, else the line's; the next line waits.
    k.handled = true;
    if (h.IsEditing()) h.Cancel();
    else if (l.IsEditing()) l.Cancel();
    showRefusedScan({});
    StartLine();
  } else if (plain && k.key == "F4") {
    k.handled = true;
    StartLine();
  } else if (plain && k.key == "F12") {
    k.handled = true;
    if (h.IsEditing()) SaveInvoice();
    else if (l.IsEditing()) NewLineAfterSave();
  } else if (plain && k.key == "F11") {
    k.handled = true;
    FullCashPayment();
  } else if (plain && k.key == "F9") {
    k.handled = true;
    FullCardPayment();
  } else if (plain && k.key == "F10") {
    k.handled = true;
    PrintButton();
  }
}

// ---------------------------------------------------------------------------------------
// Opening and registration

void RegisterPosScreens() {
  RegisterProc("PosInvoice", [] { OpenPosInvoice(); });
  RegisterScreen("Pos_Invoice", "Pos invoices", "فواتير نقاط بيع");
  RegisterScreen(kTakeOverTerminalKey, "Take over a POS terminal from another session", "تولي نقطة بيع من جلسة أخرى");
  RegisterPrint("PrintRep443", PrintRep443);
  RegisterReceiptOptions();
}
