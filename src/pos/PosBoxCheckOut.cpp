/*
 * Builds the cashier's end-of-day form and moves money out of one terminal's box. Opening the form
 * fixes the terminal in pos_, sets the range to today and loads the cash list, the card list, the
 * totals and the unpaid-sales notice. The lists and the card total follow the date range, while
 * the cash figure runs up to today. Cash leaves through DrawFromBox, which both the typed draw and
 * the full check-out use; the full check-out marks the card vouchers after its draw has been
 * committed. Totals are read back from the database, so a change has to be written before
 * showTotals is called.
 */
#include "pos/PosBoxCheckOut.h"

#include <optional>
#include <utility>
#include <vector>

#include "engines/ledger/CashLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/DateBox.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/AskedBy.h"
#include "frame/security/Permissions.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/MoneyText.h"
#include "platform/ui/DatabaseFailure.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "pos/PosLedgerCalls.h"
#include "pos/UnpaidSales.h"

namespace {

// The permission check in OpenPOSBoxCheckOut and the screen registration share this key, so the
// right that is granted is the one that is asked. The action name "POS_BoxCheckOut" differs from
// it in letter case and is a separate string.
constexpr const char* kScreenKey = "POS_BOX_CheckOut";

// The vouchers of the box with their type, pay mode and user names; ? are the range and
// the terminal.
const char* kList =
    "SELECT POS_Vouchers.*, POS_LVType.Name_a AS TypeNameA, POS_LVType.Name_e AS TypeNameE, "
    "LPayMethod.Name_a AS paymodeA, LPayMethod.Name_e AS PaymodeE, secUsers.User_name "
    "FROM ((POS_Vouchers LEFT JOIN POS_LVType ON POS_Vouchers.Trans_type = POS_LVType.Item_id) "
    "LEFT JOIN LPayMethod ON POS_Vouchers.Pay_mode = LPayMethod.Item_id) "
    "LEFT JOIN secUsers ON POS_Vouchers.User_id = secUsers.User_id WHERE ";

// Gives 0 when the session has no main module or no setup data. OpenPOSBoxCheckOut takes 0 or less
// as "no terminal here" and shows nothing.
int terminal() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData->POSNo : 0;
}

// Raises an error when the session has no connection, so callers use the returned reference
// without a test of their own.
db::Connection& sessionDb() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *conn->Db();
}

// The caption and the click handler are taken by value and moved into the button, so callers can
// pass temporaries and lambdas.
ui::Button& button(ui::Form& f, ui::Component* parent, const std::string& name, ui::BiStr caption,
                   std::function<void()> click) {
  auto& b = f.add<ui::Button>(name, parent);
  b.Caption = std::move(caption);
  b.OnClick = std::move(click);
  return b;
}

}  // namespace

// Only lays out the controls and creates the datasets. Reading data waits for OnCreate, because
// the terminal, the connection and the range are not set until then.
TPOSBOXCheckOUT::TPOSBOXCheckOUT() : Fx("Fx", "POSBOXCheckOUT") {
  setName("POSBOXCheckOUT");
  Caption = ui::BiStr("نهاية اليوم ( الكاشير )", "P.O.S Cashier end of day");
  Width = 900;
  Height = 600;
  // Item 1 is the text DrawFromBox shows when the cash check turns a draw down.
  Fx.SetItems({{1, "سيصبح رصيد الصندوق مكشوفاً ، لايمكن الاستمرار.",
                "Cash becomes negative amount. Can't continue this process."}});
  auto& bar = add<ui::Panel>("ToolBar");
  bar.Alignment = ui::Align::Top;
  bar.ChildLayout = ui::Layout::Row;
  bar.Gap = 4;
  button(*this, &bar, "btncheckall", {"إنهاء كامل [F11]", "Full Check Out [F11]"}, [this] { FullCheckOut(); });
  button(*this, &bar, "btnPrint", {"طباعة [F10]", "Print [F10]"}, [this] { PrintCashBook(); });
  add<ui::Label>("lblTotal", &bar).Caption = ui::BiStr("الإجمالي", "Total");
  total_label_ = &add<ui::Label>("TotalAMOUNT", &bar);
  button(*this, &bar, "btnClose", {"خروج", "Close"}, [this] { Close(); });

  // Starts hidden; showUnpaid fills it and decides whether it is seen.
  unpaid_ = &add<ui::Label>("lblUnpaidSales");
  unpaid_->Alignment = ui::Align::Top;
  unpaid_->WordWrap = true;
  unpaid_->TextFont.bold = true;
  unpaid_->TextFont.color = "#C00000";
  unpaid_->Visible = false;

  auto& range = add<ui::Panel>("pnlRange");
  range.Alignment = ui::Align::Top;
  range.ChildLayout = ui::Layout::Row;
  range.Gap = 4;
  // The outer lambda may capture by reference because it runs only inside the constructor. The
  // inner one stays with the edit box, so it holds this and from by value. A typed date changes
  // just from_ or to_; the lists wait for PrepareData.
  auto dateBox = [&](const std::string& name, ui::BiStr caption, bool from) {
    add<ui::Label>("lbl" + name, &range).Caption = std::move(caption);
    auto& e = add<ui::Edit>(name, &range);
    e.Width = 110;
    BindDateBox(e, [this, from](int date) { (from ? from_ : to_) = date; });
    return &e;
  };
  edtFrom_ = dateBox("DateRange_a", {"من", "From"}, true);
  edtTo_ = dateBox("DateRange_b", {"إلى", "To"}, false);
  button(*this, &range, "btnGetdata", {"تجهيز البيانات [F7]", "Prepare data [F7]"}, [this] { PrepareData(); });

  auto& cash = add<ui::Panel>("grpCash");
  cash.Caption = ui::BiStr("نقدي", "Cash");
  cash.Alignment = ui::Align::Client;
  cash.ChildLayout = ui::Layout::Column;
  auto& cashBar = add<ui::Panel>("pnlCash", &cash);
  cashBar.ChildLayout = ui::Layout::Row;
  cashBar.Gap = 4;
  add<ui::Label>("lblCash", &cashBar).Caption = ui::BiStr("الرصيد", "Balance");
  pCash_ = &add<ui::Label>("pCash", &cashBar);
  add<ui::Label>("lblDebits", &cashBar).Caption = ui::BiStr("مبلغ السحب", "Draw Amount");
  txtDebits = &add<ui::Edit>("txtDebits", &cashBar);
  txtDebits->Filter = ui::KeyFilter::Number;  // money, with its decimals
  txtDebits->Width = 100;
  add<ui::Label>("lblMemo", &cashBar).Caption = ui::BiStr("ملاحظات", "Remarks");
  txtMemo = &add<ui::Edit>("txtMemo", &cashBar);
  txtMemo->MaxLength = 100;
  txtMemo->Width = 250;
  button(*this, &cashBar, "btnCashDraw", {"سحب نقدي [F9]", "Cash Draw [F9]"}, [this] { CashDraw(); });
  // Both datasets exist from construction on, since CashList and CardList dereference them without
  // a test. They get their connection in OnCreate.
  db1_ = std::make_unique<db::Dataset>();
  G1_ = &add<ui::DBGrid>("G1", &cash);
  G1_->Flex = 1;
  G1_->addColumn("Trans_id", ui::BiStr("رقم الحركة", "Trans ID"), 70).ReadOnly = true;
  G1_->addColumn("Trans_date", ui::BiStr("التاريخ", "Trans date"), 90).ReadOnly = true;
  G1_->addColumn("TypeNameA", ui::BiStr("نوع الحركة", "Trans Type"), 130).FieldNameE = "TypeNameE";
  // The chained assignment above yields the field name, not the column, so the read-only flag is
  // set on the column just added.
  G1_->Columns.back().ReadOnly = true;
  G1_->addColumn("Source_id", ui::BiStr("رقم الفاتورة/المرتجع", "(Inv-Rej) Id"), 90).ReadOnly = true;
  G1_->addColumn("Credits", ui::BiStr("داخل", "In"), 90).ReadOnly = true;
  G1_->addColumn("Debits", ui::BiStr("خارج", "Out"), 90).ReadOnly = true;
  G1_->addColumn("User_name", ui::BiStr("المستخدم", "User"), 110);

  auto& card = add<ui::Panel>("grpCredit");
  card.Caption = ui::BiStr("شبكة وشيكات", "Credit");
  card.Alignment = ui::Align::Bottom;
  card.Height = 220;
  card.ChildLayout = ui::Layout::Column;
  auto& cardBar = add<ui::Panel>("pnlCredit", &card);
  cardBar.ChildLayout = ui::Layout::Row;
  button(*this, &cardBar, "btncheckallcredits", {"تسليم الكل [F12]", "Check out all [F12]"},
         [this] { MarkCardsOutOfBox(); });
  db2_ = std::make_unique<db::Dataset>();
  G2_ = &add<ui::DBGrid>("G2", &card);
  G2_->Flex = 1;
  G2_->addColumn("Trans_date", ui::BiStr("التاريخ", "Trans date"), 90).ReadOnly = true;
  G2_->addColumn("TypeNameA", ui::BiStr("نوع الحركة", "Trans Type"), 130).FieldNameE = "TypeNameE";
  G2_->Columns.back().ReadOnly = true;
  G2_->addColumn("Trans_id", ui::BiStr("رقم الحركة", "Trans ID"), 70).ReadOnly = true;
  G2_->addColumn("Source_id", ui::BiStr("رقم الفاتورة", "Invoice id"), 80).ReadOnly = true;
  G2_->addColumn("Credits", ui::BiStr("داخل", "In"), 90).ReadOnly = true;
  G2_->addColumn("Debits", ui::BiStr("خارج", "Out"), 90).ReadOnly = true;
  // The check mark is read-only in the grid; the space key changes it through ToggleCard, which
  // also brings the total up to date.
  auto& out = G2_->addColumn("Out_Of_Box", ui::BiStr("تم التسليم", "Checked out"), 80);
  out.Kind = ui::ColumnKind::Check;
  out.ReadOnly = true;
  G2_->addColumn("User_name", ui::BiStr("المستخدم", "User"), 110).ReadOnly = true;
  G2_->Keys = {" "};
  // The grid's earlier key handler is kept and called for the keys not taken here. Space with
  // Shift, Ctrl or Alt goes to it too.
  auto gridKey = G2_->OnKeyDown;
  G2_->OnKeyDown = [this, gridKey](ui::KeyEvent& k) {
    if (k.key == " " && !k.shift && !k.ctrl && !k.alt) {
      k.handled = true;
      ToggleCard();
    } else if (gridKey) {
      gridKey(k);
    }
  };

  // The order matters: the terminal, the connections and the range must be in place before
  // openLists and the totals, which bind all of them to their queries.
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx});
    // Without a logged-in user the form closes before it touches the database.
    if (SessionUserId() == 0) {
      Close();
      return;
    }
    // The terminal is read once; every later query, draw and marking of this form uses this copy.
    pos_ = terminal();
    db1_->setConnection(&sessionDb());
    db2_->setConnection(&sessionDb());
    G1_->setDataSource(db1_.get());
    G2_->setDataSource(db2_.get());
    const int today = TodayIntDate();
    SetRange(today, today);
    openLists();
    showTotals();
    showUnpaid();
  };
}

// Defined here, where db::Dataset is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TPOSBOXCheckOUT::~TPOSBOXCheckOUT() = default;

// Keeps the stored range and the two date boxes in step. It runs no query, so a caller that wants
// new rows calls PrepareData or openLists afterwards.
void TPOSBOXCheckOUT::SetRange(int From, int To) {
  from_ = From;
  to_ = To;
  SetDateBoxDate(*edtFrom_, From);
  SetDateBoxDate(*edtTo_, To);
}

// An empty pay mode is cash, as the till's ledger reads it.
std::string TPOSBOXCheckOUT::criterion(const char* payModes) const {
  // Leaves three placeholders, in the order first day, last day, terminal, and each caller must
  // bind its values in that order. Both days are included. payModes goes into the SQL as it
  // stands, so pass constant lists such as "1, 2", not user input.
  return std::string("(POS_Vouchers.Trans_type IN (0, 1, 3, 4)) AND (POS_Vouchers.Deleted = 0) AND "
                     "(COALESCE(POS_Vouchers.Pay_mode, 0) IN (") +
         payModes + ")) AND (POS_Vouchers.Trans_date BETWEEN ? AND ?) AND (POS_Vouchers.POS_id = ?)";
}

// Fills both lists with one statement that differs in the pay modes: 0 for the cash list, 1 and 2
// for cards and cheques. Each dataset is closed before its command and parameters are replaced, so
// the current row of the grid is not kept.
void TPOSBOXCheckOUT::openLists() {
  const std::string order = " ORDER BY POS_Vouchers.Trans_date, POS_Vouchers.Trans_type, POS_Vouchers.Trans_id";
  std::pair<db::Dataset*, const char*> lists[] = {{db1_.get(), "0"}, {db2_.get(), "1, 2"}};
  for (auto [ds, modes] : lists) {
    ds->Close();
    ds->setCommandText(kList + criterion(modes) + order);
    ds->setParams({from_, to_, pos_});
    // The statement joins four tables, and ToggleCard edits rows of the card list, so the voucher
    // table is named as the base table.
    ds->setBaseTable("POS_Vouchers");
    ds->Open();
    db::ShowAsMoney(*ds, {"Credits", "Debits"});
  }
}

// Sets cash_ and total_ and their labels. With 200 in the box and open card vouchers of 150 in and
// 30 out, the total is 200 + 150 - 30 = 320.
void TPOSBOXCheckOUT::showTotals() {
  // The box up to today, whatever the range; the cards and cheques of the range not yet
  // handed over come on top.
  cash_ = POSCashAmountF(TodayIntDate(), POSCriterionOf(pos_));
  total_ = cash_;
  // COALESCE turns the sum of no rows into 0, so a range without card vouchers adds nothing.
  // Vouchers already marked as handed over are left out.
  const auto r = sessionDb().query(
      "SELECT COALESCE(SUM(Credits), 0) - COALESCE(SUM(Debits), 0) FROM POS_Vouchers WHERE " + criterion("1, 2") +
          " AND (POS_Vouchers.Out_Of_Box = 0)",
      {from_, to_, pos_});
  // A failed read must stop here, before the scalar is used, or the total would be shown without
  // the cards.
  ReadOrFail(r, "POS_Vouchers cards of the box", this);
  total_ += r.scalar().AsCurrency();
  pCash_->Caption = db::MoneyText(cash_);
  total_label_->Caption = db::MoneyText(total_);
}

// Rebuilds the notice from the terminal's unpaid sales, regardless of the date range.
void TPOSBOXCheckOUT::showUnpaid() {
  // Their goods are out of stock and their money is not in the box: the day is not closed
  // on them unknowingly.
  const std::vector<pos::TUnpaidSale> unpaid = pos::UnpaidSalesOf(sessionDb(), pos_, 0);
  const std::string list = pos::UnpaidSalesText(unpaid, unpaid);
  unpaid_->Caption = list.empty() ? ui::BiStr()
                                  : ui::BiStr(LangText("غير مسددة في نقطة البيع هذه: ", "Not paid at this till: ") + list +
                                              ". " + pos::UnpaidSalesCure(unpaid));
  // Visibility doubles as the "there are unpaid sales" flag that UnpaidText reads.
  unpaid_->Visible = !list.empty();
}

std::string TPOSBOXCheckOUT::UnpaidText() const { return unpaid_->Visible ? unpaid_->Caption.pick(SessionIsRTL()) : ""; }

// Applies the current from_ and to_ to the figures and both lists; this is how a date typed in the
// boxes takes effect.
void TPOSBOXCheckOUT::PrepareData() {
  showTotals();
  showUnpaid();
  openLists();
}

// Runs the cash check, the numbering, the ledger update and the voucher insert in one transaction
// dated today, so a ledger change is not kept without its voucher. A step that fails returns
// through refuse. Failing to begin the unit or the transaction raises an error instead. The lists
// are left to the caller.
bool TPOSBOXCheckOUT::DrawFromBox(const std::string& Remarks, Currency Amount) {
  db::Connection& c = sessionDb();
  const int today = TodayIntDate();
  const std::string cri = POSCriterionOf(pos_);
  // A unit of work that is already open is joined, not begun a second time.
  if (!c.inUnitOfWork() && !c.beginUnit()) RaiseDbError(c.lastError(), this);
  if (!c.BeginTrans()) RaiseDbError(c.lastError(), this);
  // Rolls back first and shows the text afterwards, so the transaction is over when the message
  // appears. It returns false to let each step leave with a single return.
  auto refuse = [&](const std::string& text) {
    c.RollbackTrans();
    ShowErrorMsg(this, text);
    return false;
  };
  // The draw goes in as the new outgoing amount. The incoming amount and both old amounts are zero
  // because no stored voucher is being replaced.
  if (!POSValidateCashLedgerF(today, false, 4, Currency{}, Amount, Currency{}, Currency{}, cri))
    return refuse(Fx.GetItem(1));
  // Numbered over every terminal's draws, under the lock.
  if (!c.lockNextKey("POS_Vouchers", "Trans_id#4")) return refuse(ui::DatabaseFailureText(c.lastError(), "POS_Vouchers lock"));
  const auto n = c.query("SELECT MAX(Trans_id) FROM POS_Vouchers WHERE Trans_type = 4");
  if (!n) return refuse(ui::DatabaseReadFailureText(n.error, "POS_Vouchers next draw number"));
  // MAX over no rows is null, which makes the first number 1; a highest number of 41 gives 42.
  const std::int64_t next = (n.scalar().isNull() ? 0 : n.scalar().AsInteger()) + 1;
  // The sum is held in 64 bits, so passing the largest 32-bit number is noticed here, before the
  // cast to int below.
  if (next > 2147483647) return refuse(LangText("لا توجد أرقام متاحة.", "No voucher numbers are left."));
  TUniMainModule* m = UniMainModule();
  // The ledger takes year and month apart: 20240315 / 10000 is 2024, and 20240315 / 100 % 100 is
  // 3.
  if (!m || !m->CashAdm ||
      !m->CashAdm->POSDoUpdateCashLedger(today / 10000, today / 100 % 100, Currency{}, Amount, SessionIsRTL(), cri,
                                         pos_))
    return refuse(m && m->CashAdm ? m->CashAdm->ErrorMessage() : std::string("POS UpdateAccLedger"));
  // The amount goes into Debits with pay mode 0, so the draw shows in the cash list and not among
  // the cards.
  const auto w = c.exec(
      "INSERT INTO POS_Vouchers (Trans_type, Trans_id, Trans_date, Debits, Credits, Pay_mode, Check_id, Check_date, "
      "Check_bank, Remarks, User_id, Deleted, Out_Of_Box, Posted, POS_id) "
      "VALUES (4, ?, ?, ?, 0, 0, '0', 0, '0', ?, ?, 0, 0, 0, ?)",
      {static_cast<int>(next), today, Amount, Remarks, SessionUserId(), pos_});
  // A statement that succeeds without writing exactly one row is refused as well, with its own
  // text.
  if (!w || w.affected != 1)
    return refuse(w ? LangText("بيانات السند غير صحيحة.", "Incorrect voucher information.")
                    : ui::DatabaseFailureText(w.error, "POS_Vouchers draw"));
  if (!c.CommitTrans()) return refuse(ui::DatabaseFailureText(c.lastError(), "COMMIT"));
  // Read after the commit, so cash_ already reflects the draw.
  showTotals();
  return true;
}

// An empty amount does nothing; text that is no number, or a negative one, raises an error before
// the box is touched. The lists are reopened whether or not the draw was accepted.
void TPOSBOXCheckOUT::CashDraw() {
  if (txtDebits->Text.empty()) return;
  const std::optional<Currency> amount = Currency::parse(txtDebits->Text);
  if (!amount || *amount < Currency{}) RaiseError(LangText("المبلغ غير صحيح.", "Incorrect amount of money."), this);
  DrawFromBox(txtMemo->Text, *amount);
  openLists();
}

void TPOSBOXCheckOUT::FullCheckOut() {
  // The key that pays at the till draws the whole box here: the cashier is asked first,
  // with the amount, and Enter on the question answers No.
  showTotals();
  showUnpaid();
  // A copy of the amount the question names; CheckOutConfirmed compares it with the box when the
  // answer arrives.
  const Currency named = cash_;
  const std::string amount = db::MoneyText(named);
  const std::string unpaid = UnpaidText();
  const std::string text = (unpaid.empty() ? std::string() : unpaid + "\n") +
      ReplaceStr(LangText("سيتم سحب كامل نقدية الصندوق (@) وتسليم سندات الشبكة والشيكات. هل تريد إنهاء اليوم؟",
                          "All the cash of the box (@) will be drawn and the card and cheque vouchers handed over. "
                          "Check out the day?"),
                 "@", amount, 0);
  ui::Session* session = ui::Session::current();
  // The answer comes later, when the form may be gone, so the callback keeps the form's id and
  // looks it up again instead of holding this.
  const std::string formId = id();
  const TAskedBy asked;
  ui::Confirm(
      text,
      [session, formId, asked, named](int answer) {
        // Anything but Yes draws nothing, and so does an answer for which StillAsked no longer
        // holds.
        if (answer != ui::mrYes || !asked.StillAsked() || !session) return;
        if (auto* f = dynamic_cast<TPOSBOXCheckOUT*>(session->formById(formId)); f && !f->closed())
          f->CheckOutConfirmed(named);
      },
      false);
}

// Reads the box again and goes on only if it still holds the named amount. If 500 was named and a
// sale has made it 520, the cashier gets a message and must start over.
void TPOSBOXCheckOUT::CheckOutConfirmed(Currency named) {
  showTotals();
  // The box moved after the question (a sale at the till): nothing is drawn without asking
  // again with the new amount.
  if (cash_ != named) {
    ShowErrorMsg(this, ReplaceStr(LangText("تغيرت نقدية الصندوق إلى @ ولم يتم سحب شيء. أعد إنهاء اليوم.",
                                           "The cash of the box changed to @; nothing was drawn. Check out again."),
                                  "@", db::MoneyText(cash_), 0));
    return;
  }
  const std::string remark = LangText("سحب كلى فى نهاية اليوم", "Total Cash Draw at the end of day");
  // A refused draw leaves the cards and cheques as they are.
  if (!DrawFromBox(remark, cash_)) return;
  // The draw is committed by now, so a failure here leaves the cash drawn and the cards unmarked.
  MarkCardsOutOfBox();
  openLists();
  // The vouchers just marked no longer count in the total, so it is worked out once more.
  showTotals();
}

// Works on the range and terminal in one statement, not on the rows loaded in the grid. Vouchers
// already marked match too and keep their 1.
void TPOSBOXCheckOUT::MarkCardsOutOfBox() {
  const auto r = sessionDb().exec("UPDATE POS_Vouchers SET Out_Of_Box = 1 WHERE " + criterion("1, 2"),
                                  {from_, to_, pos_});
  WrittenOrFail(r, "POS_Vouchers out of the box", this);
  openLists();
}

// Without a current row nothing happens. Marking an open voucher of 50 in lowers the total by 50,
// and a second press adds it back.
void TPOSBOXCheckOUT::ToggleCard() {
  db::Dataset& d = *db2_;
  if (!d.Active() || d.IsEmpty()) return;
  d.Edit();
  d.FieldByName("Out_Of_Box").setAsInteger(d.FieldByName("Out_Of_Box").AsInteger() != 0 ? 0 : 1);
  // Must come before showTotals, which sums the stored rows and not the dataset's edit.
  d.Post();
  showTotals();
}

// Passes the two days as yyyymmdd text; the terminal is not among the arguments.
void TPOSBOXCheckOUT::PrintCashBook() {
  CallPrint("PrintPOSBoxCashBook", {std::to_string(from_), std::to_string(to_)});
}

// The permission is asked before the terminal is looked at; a station without a terminal number
// then gets no form and no message.
void OpenPOSBoxCheckOut() {
  CheckOpenPermission(kScreenKey);
  if (terminal() <= 0) return;
  ui::FormInstance<TPOSBOXCheckOUT>().Show();
}

// Ties the action name to the opener and the screen key to its titles; call it before the action
// is looked up.
void RegisterPosBoxCheckOut() {
  RegisterProc("POS_BoxCheckOut", [] { OpenPOSBoxCheckOut(); });
  RegisterScreen(kScreenKey, "POS cashier end of day", "نهاية اليوم ( الكاشير )");
}
