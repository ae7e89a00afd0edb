// The till's header: its controls, the net and discount rules, the checks of a save, the
// cash and card vouchers with the terminal's cash box, and the go-to entries of its own.
#include <string>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/AskFor.h"
#include "frame/documents/HeaderMoneyWriter.h"
#include "frame/documents/LineMoney.h"
#include "frame/routines/Criteria.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/DatabaseFailure.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/PopupMenu.h"
#include "pos/PosInvoice.h"
#include "pos/PosLedgerCalls.h"
#include "pos/PosPayment.h"
#include "pos/SaleDue.h"
#include "frame/routines/FindText.h"

namespace {

int terminal() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData->POSNo : 0;
}

db::Connection& sessionDb() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *conn->Db();
}

// A voucher the write did not find as the invoice holds it (changed or gone meanwhile).
std::string WrongVoucherText() { return LangText("بيانات السند غير صحيحة.", "Incorrect voucher information."); }

// The columns of the invoice's cash or card voucher link.
struct TVoucherLink {
  const char* Id;
  const char* Type;
  const char* Pos;
  const char* Amount;
  int PayMode;
};
constexpr TVoucherLink kCash{"V_Cash_Id", "V_Cash_Type", "V_Cash_POS", "Amount_Cash", 0};
constexpr TVoucherLink kCard{"V_Credit_ID", "V_Credit_type", "V_Credit_POS", "Amount_Credit", 2};

}  // namespace

void TPosInvoice::buildHeader() {
  ui::Panel& p = HeaderPanel();
  AddHeaderEdit("xStore_id", "Store_id", {"المستودع", "Store"}, 60).ReadOnly = true;
  AddHeaderEdit("xItems_cost", "Items_cost", {"الإجمالي", "Total"}, 90).ReadOnly = true;
  AddHeaderEdit("xDisc_b", "Disc_b", {"الخصم %", "Discount %"}, 60).Filter = ui::KeyFilter::Number;
  AddHeaderEdit("xDisc_a", "Disc_a", {"الخصم", "Discount"}, 80).Filter = ui::KeyFilter::Number;
  AddHeaderEdit("xExtra_cost", "Extra_cost", {"مصاريف إضافية", "Extra cost"}, 80).Filter = ui::KeyFilter::Number;
  AddHeaderEdit("xTaxPercent", "TaxPercent", {"نسبة الضريبة", "Tax Percent"}, 60).Filter = ui::KeyFilter::Number;
  AddHeaderEdit("xTaxAmount", "TaxAmount", {"الضريبة", "Tax amount"}, 80).ReadOnly = true;
  AddHeaderEdit("xNet_cost", "Net_cost", {"الصافي", "Net"}, 90).ReadOnly = true;
  AddHeaderEdit("xAmountRejected", "AmountRejected", {"المرتجع", "Returned"}, 80).ReadOnly = true;
  AddHeaderEdit("xRemarks", "Remarks", {"ملاحظات", "Remarks"}, 200);
  add<ui::Label>("lblTenderedCaption", &p).Caption = ui::BiStr("المدفوع من العميل", "Tendered");
  lblTendered_ = &add<ui::Label>("lblTendered", &p);
  add<ui::Label>("lblChangeCaption", &p).Caption = ui::BiStr("الباقي للعميل", "Change");
  lblChange_ = &add<ui::Label>("lblChange", &p);
  lblNotPaid_ = &add<ui::Label>("Lpaied", &p);
  lblNotPaid_->Caption = ui::BiStr("غير مسددة", "Not paid");
  lblNotPaid_->Visible = false;
  auto& cash = add<ui::Button>("btnFullCashPayment", &p);
  cash.Caption = ui::BiStr("دفع نقدي كامل [F11]", "Full Cash Payment [F11]");
  cash.OnClick = [this] { FullCashPayment(); };
  auto& card = add<ui::Button>("btnCardFullPay", &p);
  card.Caption = ui::BiStr("دفع شبكة كامل [F9]", "Full Card Payment [F9]");
  card.OnClick = [this] { FullCardPayment(); };
  chkPrint_ = &add<ui::CheckBox>("CPrintinvoice", &p);
  chkPrint_->Caption = ui::BiStr("طباعة الفاتورة", "Print invoice");
  chkPrint_->OnChange = [this] { PrintAfterPayment = chkPrint_->Checked; };
  btnWarn_ = &add<ui::Button>("btnWarn", &p);
  btnWarn_->Caption = ui::BiStr("الفاتورة غير مسددة! اضغط طباعة مرة أخرى", "Not paid! Press print again");
  btnWarn_->Visible = false;
  btnWarn_->OnClick = [this] { PrintButton(); };
  btnReject_ = &add<ui::Button>("btnReject", &p);
  btnReject_->Caption = ui::BiStr("ارتجاع صنف", "Item Reject");
  btnReject_->OnClick = [this] { RejectItems(); };
  // The tender boxes come last of the header, so that Shift+Tab from the lines reaches
  // them past the line buttons only.
  edtCash_ = &AddHeaderEdit("xAmount_Cash", "Amount_Cash", {"نقدي", "Cash"}, 90);
  edtCard_ = &AddHeaderEdit("xAmount_Credit", "Amount_Credit", {"شبكة", "Card"}, 90);
  edtCash_->Filter = edtCard_->Filter = ui::KeyFilter::Number;
  // Enter in a tender box saves the tender as F12 does: the sale is paid and the till moves
  // on, or the save says what is still missing.
  auto tenderEnter = [this](ui::KeyEvent& k) {
    if (k.key != "Enter" || k.shift || k.ctrl || k.alt) return;
    k.handled = true;
    SaveInvoice();
  };
  for (ui::DBEdit* box : {edtCash_, edtCard_}) {
    box->Keys = {"Enter"};
    box->OnKeyDown = tenderEnter;
  }
  buildTotals();
  add<ui::Label>("lblItemNameCaption", &p).Caption = ui::BiStr("الصنف", "Item");
  lblItemName_ = &add<ui::Label>("lblItemName", &p);
  add<ui::Label>("lblCurItemLedgerCaption", &p).Caption = ui::BiStr("الرصيد الحالي للصنف", "Current Item Ledger");
  lblCurItemLedger_ = &add<ui::Label>("lblCurItemLedger", &p);

  if (auto* menu = dynamic_cast<ui::PopupMenu*>(findComponent("Menu"))) {
    menu->add({"اسم العميل", "Customer"}, [this] {
      auto later = Later(*this);
      AskForString(
          [later](TUniFormAskFor& form, int result) {
            if (result != ui::mrOk) return;
            const std::string typed = form.Text();
            later([&](TDocumentScreen& s) { static_cast<TPosInvoice&>(s).gotoCustomer(typed); });
          },
          LangText("تحديد", "Go to"), Fx.GetItem(116), "", false);
    });
  }
}

// Under the lines, in large type: what the customer of the open invoice pays, and what the
// last paid invoice took and handed back (it stays in sight once the next invoice starts).
void TPosInvoice::buildTotals() {
  auto& bar = add<ui::Panel>("pnlDue");
  bar.Alignment = ui::Align::Bottom;
  bar.ChildLayout = ui::Layout::Row;
  bar.Gap = 12;
  bar.Padding = 6;
  ui::Font big;
  big.size = 22;
  big.bold = true;
  auto& caption = add<ui::Label>("lblDueCaption", &bar);
  caption.Caption = ui::BiStr("المطلوب", "Due");
  caption.TextFont = big;
  lblDue_ = &add<ui::Label>("lblDue", &bar);
  lblDue_->TextFont = big;
  lblDue_->Width = 180;
  lblLastSale_ = &add<ui::Label>("lblLastSale", &bar);
  lblLastSale_->TextFont.size = 14;
  // A scan that named no item, said where the cashier looks: it takes the last sale's place
  // and what is left of the row, on a second line when it needs one, so it is read whole.
  lblRefusedScan_ = &add<ui::Label>("lblRefusedScan", &bar);
  lblRefusedScan_->WordWrap = true;
  lblRefusedScan_->Flex = 1;
  lblRefusedScan_->TextFont.size = 14;
  lblRefusedScan_->TextFont.bold = true;
  lblRefusedScan_->TextFont.color = "#C00000";
  lblRefusedScan_->Visible = false;
}

void TPosInvoice::showLastSale() {
  const db::Dataset& h = Header();
  const Currency cash = FieldMoney(h.FieldByName("Amount_Cash")), card = FieldMoney(h.FieldByName("Amount_Credit"));
  // The cash kept is what the net took; the change is what was tendered over it.
  const Currency handedBack = change_ > Currency{} ? change_ : Currency{};
  const std::string id = h.FieldByName("Trans_id").AsString();
  // Of a sale part paid before, what was handed over for it now.
  const bool justPaid = paidKey_.Trans_id > 0 && paidKey_ == CurrentKey();
  const std::string paid = documents::MoneyText(justPaid ? tendered_ : cash + card + handedBack),
                    back = documents::MoneyText(handedBack);
  lblLastSale_->Caption = ui::BiStr("الفاتورة " + id + ": المدفوع " + paid + "  الباقي " + back,
                                    "Invoice " + id + ": paid " + paid + "  change " + back);
}

void TPosInvoice::gotoCustomer(const std::string& typed) {
  // What the invoice's remarks begin with; "*" is the only wildcard.
  db::Connection& c = sessionDb();
  const std::string sql = "SELECT Trans_id FROM Trans_pos_a WHERE Trans_type = 7 AND Store_id = ? AND Cashier_id = ? "
                          "AND Remarks " +
                          std::string(c.dialect().likeInsensitive()) + " ?" + kLikeEscape + " ORDER BY Trans_id" +
                          c.dialect().limitClause(1);
  const TUniMainModule* m = UniMainModule();
  const auto r = c.query(sql, {m ? m->CurStore_id : 0, pos_, LikeStartsWithPattern(typed)});
  if (!r) RaiseFindFailure(r.error, sql, this);
  GotoNumber(r.empty() ? 0 : static_cast<int>(r.rows[0][0].AsInteger()));
}

void TPosInvoice::HeaderDefaults(db::Dataset& h) {
  headerGuard_ = true;
  for (const char* f : {"Items_cost", "Disc_a", "Disc_b", "Extra_cost", "Net_cost", "Amount_Cash", "Amount_Credit",
                        "AmountRejected"})
    h.FieldByName(f).setAsCurrency(Currency{});
  h.FieldByName("TaxAmount").setAsFloat(0);
  h.FieldByName("TaxPercent").setAsFloat(0);
  for (const char* f : {"V_Cash_Id", "V_Cash_Type", "V_Cash_POS", "V_Credit_ID", "V_Credit_type", "V_Credit_POS"})
    h.FieldByName(f).setAsInteger(0);
  h.FieldByName("Cashier_id").setAsInteger(pos_);
  headerGuard_ = false;
}

// ---------------------------------------------------------------------------------------
// Rules while the header is typed

void TPosInvoice::FieldsBound() {
  // The Cash and Card boxes take what the customer hands over now. On a sale part paid before
  // (a short tender saved, that day or an earlier one) the box shows what is handed over beyond
  // what the sale already holds, so the amount typed is the money in the cashier's hand: the
  // sale's cash or card is what it held plus it, and the change is worked out over what is
  // still due. A sale nothing was paid for holds 0, and a settled one shows what it holds.
  db::Dataset& h = Header();
  for (const char* name : {"Amount_Cash", "Amount_Credit"}) {
    db::Field* f = h.FindField(name);
    if (!f) continue;
    // Held before this edit: what the sale holds this way, when it is still due.
    auto held = [](const db::Field& field) {
      const db::Dataset& d = field.DataSet();
      if (!pos::SaleOwes(pos::SaleMoneyOf(d, true))) return Currency{};
      return d.State() == db::DatasetState::Insert ? Currency{} : ValueMoney(field.OldValue());
    };
    auto shows = f->OnGetText;
    f->OnGetText = [shows, held](const db::Field& field) {
      const Currency before = held(field);
      if (before.isZero() || field.IsNull()) return shows ? shows(field) : field.AsString();
      return db::MoneyText(FieldMoney(field) - before);
    };
    auto takes = f->OnSetText;
    f->OnSetText = [takes, held](db::Field& field, const std::string& text) {
      const Currency before = held(field);
      if (takes) takes(field, text);
      else field.setAsString(text);
      if (!before.isZero()) field.setAsCurrency(FieldMoney(field) + before);
    };
  }
}

void TPosInvoice::deriveNet(db::Dataset& h) {
  const bool guarded = headerGuard_;
  headerGuard_ = true;
  const documents::TMoneyFields& f = documents::TillInvoiceKind().Fields;
  documents::WriteHeaderMoney(f, h, documents::HeaderTotals(f, h, MoneySums(), {}, ""), "");
  headerGuard_ = guarded;
}

void TPosInvoice::bindHeaderRules() {
  auto rule = [this](bool fromPercent) {
    if (headerGuard_) return;
    db::Dataset& h = Header();
    headerGuard_ = true;
    const Currency items = FieldMoney(h.FieldByName("Items_cost"));
    if (items > Currency{}) {
      if (fromPercent) h.FieldByName("Disc_a").setAsCurrency(documents::DiscountForPercent(FieldMoney(h.FieldByName("Disc_b")), items));
      else h.FieldByName("Disc_b").setAsCurrency(documents::PercentForDiscount(FieldMoney(h.FieldByName("Disc_a")), items));
    }
    headerGuard_ = false;
    deriveNet(h);
  };
  OnHeaderField("Disc_a", [rule](db::Field&) { rule(false); });
  OnHeaderField("Disc_b", [rule](db::Field&) { rule(true); });
  OnHeaderField("Extra_cost", [this](db::Field&) {
    if (!headerGuard_) deriveNet(Header());
  });
}

void TPosInvoice::checkHeaderEdit() {
  db::Dataset& l = Lines();
  // One record in edit at a time: a line being typed is saved first, an untouched new
  // line is dropped.
  if (l.State() == db::DatasetState::Insert && l.FieldByName("Item_id").AsString().empty()) l.Cancel();
  else if (l.IsEditing()) l.Post();
  // A settled sale is closed; one with something due may still be paid, returns or not.
  if (IsPaid()) RaiseError(paidLockText(), this);
}

std::string TPosInvoice::paidLockText() {
  const pos::TSaleMoney m = pos::SaleMoneyOf(Header());
  if (!m.Returned.isZero()) return Fx.GetItem(18);
  return ReplaceStr(LangText("الفاتورة @1 مسددة؛ لا تتغير أصنافها ولا مدفوعاتها.",
                             "Invoice @1 is paid; its lines and its payment do not change."),
                    "@1", std::to_string(CurrentKey().Trans_id), 0);
}

// ---------------------------------------------------------------------------------------
// Saving

void TPosInvoice::checkSaleDate(db::Dataset& h) {
  db::Field& date = h.FieldByName("Trans_date");
  if (h.State() == db::DatasetState::Insert) {
    date.setAsInteger(TodayIntDate());
    return;
  }
  if (ValueInt(date.OldValue()) != FieldInt(date))
    RaiseError(LangText("تاريخ فاتورة نقطة البيع هو يوم بيعها ولا يتغير؛ لم يُحفظ شيء.",
                        "A till sale is dated by the day it is sold on; its date does not change. Nothing was saved."),
               this);
}

void TPosInvoice::checkReturnedTerms(const db::Dataset& h) {
  // A return took its share of the sale's discount and extra cost as they stood: they stay
  // so, while what is still due may be paid.
  if (h.State() == db::DatasetState::Insert) return;
  bool moved = false;
  for (const char* f : {"Disc_a", "Disc_b", "Extra_cost", "TaxPercent"})
    moved = moved || h.FieldByName(f).OldValue() != h.FieldByName(f).AsValue();
  if (!moved) return;
  const TDocumentKey key = CurrentKey();
  const auto r = sessionDb().query(
      "SELECT COUNT(*) FROM Trans_pos_b WHERE Store_id = ? AND Trans_type = 7 AND Trans_id = ? AND Cashier_id = ? AND "
      "Qty_in > 0",
      {key.Store_id, key.Trans_id, FieldInt(h.FieldByName("Cashier_id"))});
  ReadOrFail(r, "Trans_pos_b returned lines of the sale", this);
  if (r.scalar().AsInteger() > 0 || !ValueMoney(h.FieldByName("AmountRejected").OldValue()).isZero())
    RaiseError(Fx.GetItem(16), this);
}

pos::TSaleMoney TPosInvoice::heldSaleMoney() {
  const db::Dataset& h = Header();
  const TDocumentKey key = CurrentKey();
  const db::Params sale{key.Store_id, key.Trans_id, FieldInt(h.FieldByName("Cashier_id"))};
  const char* where = " FROM Trans_pos_a WHERE Store_id = ? AND Trans_type = 7 AND Trans_id = ? AND Cashier_id = ?";
  // Read with the sale held to the end of the save: a return at another till that credited
  // it and has not committed yet is waited for, never read past (this save's own write would
  // then land over its credit). SQLite: the unit holds the write lock from its start.
  db::Connection& c = sessionDb();
  if (!c.beginUnit()) RaiseError(ui::DatabaseFailureText(c.lastError(), "Trans_pos_a sale held"), this);
  const auto r = c.query("SELECT Items_cost, Net_cost, Amount_Cash, Amount_Credit, AmountRejected" + std::string(where) +
                             (c.kind() == db::Kind::Postgres ? " FOR UPDATE" : ""),
                         sale);
  ReadOrFail(r, "Trans_pos_a sale's money", this);
  if (r.empty()) return pos::SaleMoneyOf(h, true);
  const auto& row = r.rows[0];
  return {ValueMoney(row[0]), ValueMoney(row[1]), ValueMoney(row[2]), ValueMoney(row[3]), ValueMoney(row[4])};
}

void TPosInvoice::checkReturnsSinceRead(db::Dataset& h) {
  // A payment is worked out over what the sale's returns credited; a return at another till
  // since the till read the sale would have it charge what was given back.
  if (h.State() == db::DatasetState::Insert || !tenderTyped()) return;
  const pos::TSaleMoney now = heldSaleMoney();
  if (now.Returned == pos::SaleMoneyOf(h, true).Returned) return;
  RaiseError(ReplaceStr(ReplaceStr(LangText("أُرجعت أصناف من الفاتورة @1 في شاشة أخرى بعد عرضها هنا، والمطلوب الآن @2. "
                                            "اضغط Escape ثم سدد من جديد؛ لم يُحفظ شيء.",
                                            "Items of invoice @1 were returned elsewhere since it was shown here; "
                                            "what is due now is @2. Press Escape and pay again. Nothing was saved."),
                                   "@1", std::to_string(CurrentKey().Trans_id), 0),
                        "@2", documents::MoneyText(pos::SaleDueShown(now)), 0),
             this);
}

void TPosInvoice::checkNoReturnSinceRead() {
  // A sale's lines close once goods of it were returned; a return at another till since the
  // till read the sale closes them too, whatever the screen still shows.
  if (!HasDocument() || Header().State() == db::DatasetState::Insert) return;
  const pos::TSaleMoney now = heldSaleMoney();
  if (now.Returned == pos::SaleMoneyOf(Header(), true).Returned) return;
  RaiseError(ReplaceStr(ReplaceStr(LangText("أُرجعت أصناف من الفاتورة @1 في شاشة أخرى بعد عرضها هنا، فلا تتغير أصنافها؛ "
                                            "والمطلوب الآن @2 (دفع نقدي كامل [F11]). لم يُحفظ شيء.",
                                            "Items of invoice @1 were returned elsewhere since it was shown here, so its "
                                            "lines no longer change; what is due now is @2 (Full Cash Payment [F11]). "
                                            "Nothing was saved."),
                                   "@1", std::to_string(CurrentKey().Trans_id), 0),
                        "@2", documents::MoneyText(pos::SaleDueShown(now)), 0),
             this);
}

void TPosInvoice::CheckHeader(db::Dataset& h) {
  checkSaleDate(h);
  deriveNet(h);
  const Currency items = FieldMoney(h.FieldByName("Items_cost"));
  if (items <= Currency{} &&
      (FieldMoney(h.FieldByName("Disc_b")) > Currency{} || FieldMoney(h.FieldByName("Disc_a")) > Currency::fromInt(1)))
    RaiseError(Fx.GetItem(10), this);
  checkReturnedTerms(h);
  checkReturnsSinceRead(h);
  // What the customer pays is the net less what returns took back; cash over it is change.
  const pos::TSaleMoney m = pos::SaleMoneyOf(h);
  const Currency payable = m.Net - m.Returned;
  Currency cash = m.Cash;
  const Currency card = m.Card;
  const Currency tendered = cash + card;
  Currency change;
  if (pos::SettlePayment(payable, cash, card, change) == pos::TSettle::CardOverNet) RaiseError(Fx.GetItem(119), this);
  if (cash != m.Cash) h.FieldByName("Amount_Cash").setAsCurrency(cash);
  // A payment typed now is the one the screen and the receipt show.
  const pos::TSaleMoney stored = pos::SaleMoneyOf(h, true);
  if (tendered > Currency{} && tendered != stored.Cash + stored.Card) {
    // What the customer handed over now: the sale's cash and card hold what it was paid before.
    tendered_ = tendered - (stored.Cash + stored.Card);
    change_ = change;
    paidKey_ = CurrentKey();
  }
  if (FieldInt(h.FieldByName("Store_id")) <= 0) RaiseError(Fx.GetItem(121), this);
}

void TPosInvoice::PostHeader(db::Dataset& h, TPosting p) {
  checkTerminalHeld();
  // The vouchers follow the amounts as they now stand; what they held before is read from
  // the vouchers themselves.
  if (p == TPosting::TakeBack) return;
  postVoucher(h, true);
  postVoucher(h, false);
}

int TPosInvoice::nextVoucherNumber(int pos) {
  db::Connection& c = sessionDb();
  LockNextKeyOrFail(c, "POS_Vouchers", "Trans_id#0#" + std::to_string(pos), this);
  const auto r = c.query("SELECT MAX(Trans_id) FROM POS_Vouchers WHERE Trans_type = 0 AND POS_id = ?", {pos});
  ReadOrFail(r, "POS_Vouchers next number", this);
  const std::int64_t next = (r.scalar().isNull() ? 0 : r.scalar().AsInteger()) + 1;
  if (next > 2147483647) RaiseError(LangText("لا توجد أرقام متاحة.", "No voucher numbers are left."), this);
  return static_cast<int>(next);
}

void TPosInvoice::postVoucher(db::Dataset& h, bool cash) {
  const TVoucherLink& link = cash ? kCash : kCard;
  db::Connection& c = sessionDb();
  db::Field& field = h.FieldByName(link.Amount);
  // What this save takes in (or hands back): the sale's stored amount may hold refunds its
  // returns paid out, which its vouchers never held, so the vouchers follow the change only.
  const Currency before = h.State() == db::DatasetState::Insert ? Currency{} : ValueMoney(field.OldValue());
  const Currency delta = FieldMoney(field) - before;
  if (delta.isZero()) return;
  const int invoice = FieldInt(h.FieldByName("Trans_id"));
  // Money is booked on the day it enters the box: a sale of an earlier day paid today is
  // today's money, in today's end of day and cash book.
  const int today = TodayIntDate();
  const int id = FieldInt(h.FieldByName(link.Id));
  if (id != 0) {
    const int pos = FieldInt(h.FieldByName(link.Pos));
    const std::string key = "(Source_type = 7) AND (Source_id = ?) AND (Trans_type = 0) AND (Trans_id = ?) AND (POS_id = ?)";
    const auto v = c.query("SELECT Credits, Trans_date FROM POS_Vouchers WHERE " + key, {invoice, id, pos});
    ReadOrFail(v, "POS_Vouchers voucher", this);
    if (v.empty()) RaiseError(WrongVoucherText() + " (" + std::to_string(id) + ")", this);
    const Currency old = ValueMoney(v.rows[0][0]);
    if (static_cast<int>(v.rows[0][1].AsInteger()) == today && old + delta >= Currency{}) {
      const Currency now = old + delta;
      if (cash) {
        if (!POSValidateCashLedgerF(today, true, 0, now, Currency{}, old, Currency{}, POSCriterionOf(pos)))
          RaiseError(Fx.GetItem(131), this);
        if (!POSUpdateCashLedgerOf(pos, today, delta, Currency{})) RaiseError(POSCashLedgerRefusal(), this);
      }
      if (now.isZero()) {
        // Nothing paid this way today any more: the voucher goes and the link is emptied.
        const auto d = c.exec("DELETE FROM POS_Vouchers WHERE " + key, {invoice, id, pos});
        if (WrittenOrFail(d, "POS_Vouchers delete", this).affected != 1) RaiseError(WrongVoucherText(), this);
        for (const char* f : {link.Id, link.Type, link.Pos}) h.FieldByName(f).setAsInteger(0);
        return;
      }
      const auto u = c.exec("UPDATE POS_Vouchers SET Credits = ? WHERE " + key, {now, invoice, id, pos});
      if (WrittenOrFail(u, "POS_Vouchers update", this).affected != 1) RaiseError(WrongVoucherText(), this);
      return;
    }
  }
  // Money taken on an earlier day went with that day's end of day: the till never takes it
  // back by lowering a payment (a return gives back what is returned).
  if (delta < Currency{})
    RaiseError(ReplaceStr(LangText("دُفع جزء من الفاتورة @1 في يوم سابق ولا يُسترد بتعديل المدفوع؛ لإرجاع مبلغ أرجع أصنافه. لم يُحفظ شيء.",
                                   "Part of invoice @1 was paid on an earlier day and is not taken back by lowering the payment; "
                                   "to give money back, return its items. Nothing was saved."),
                          "@1", std::to_string(invoice), 0),
               this);
  const int pos = FieldInt(h.FieldByName("Cashier_id"));
  const int number = nextVoucherNumber(pos);
  const auto w = c.exec(
      "INSERT INTO POS_Vouchers (POS_id, Trans_type, Trans_id, Trans_date, Source_type, Pay_mode, Source_id, Debits, "
      "Credits, User_id, Store_id, Cashier_id) VALUES (?, 0, ?, ?, 7, ?, ?, 0, ?, ?, ?, ?)",
      {pos, number, today, link.PayMode, invoice, delta, FieldInt(h.FieldByName("User_id")),
       FieldInt(h.FieldByName("Store_id")), cash ? pos : terminal()});
  if (WrittenOrFail(w, "POS_Vouchers insert", this).affected != 1) RaiseError(WrongVoucherText(), this);
  // Cash taken in never takes the box below zero: a refusal here is the ledger's own.
  if (cash && !POSUpdateCashLedgerOf(pos, today, delta, Currency{})) RaiseError(POSCashLedgerRefusal(), this);
  h.FieldByName(link.Id).setAsInteger(number);
  h.FieldByName(link.Type).setAsInteger(0);
  h.FieldByName(link.Pos).setAsInteger(pos);
}

void TPosInvoice::DocumentChanged() {
  if (!lblNotPaid_ || !Header().Active()) return;
  if (HasDocument()) pos::NoteTerminalInvoice(claim_, CurrentKey());
  const bool paid = IsPaid();
  // The stored lines: the line list may not have followed the header yet. After a save the
  // totals the save was given know them.
  const bool hasLines = HasDocument() && (HeaderJustSaved() ? LineTotals().Any : HasLines(CurrentKey()));
  lblNotPaid_->Visible = hasLines && pos::SaleOwes(pos::SaleMoneyOf(Header()));
  // Money is taken only for an invoice with lines and a net to pay.
  const bool payable = hasLines && FieldMoney(Header().FieldByName("Net_cost")) > Currency{};
  edtCash_->ReadOnly = edtCard_->ReadOnly = !payable;
  // Goods of a sale whose lines are closed (paid, part paid or part returned) come back by a
  // return; a sale nothing was paid for has its lines deleted instead.
  const bool returnable = hasLines && (paid || pos::SaleLinesClosed(pos::SaleMoneyOf(Header(), true)));
  btnReject_->Visible = returnable;
  btnReject_->Enabled = returnable;
  // What was tendered and handed back belongs to the invoice it was paid on: a new invoice
  // starts with both empty (the last sale stays in sight in the bar under the lines).
  const bool tenderedHere = HasDocument() && paidKey_.Trans_id > 0 && paidKey_ == CurrentKey();
  lblTendered_->Caption = tenderedHere ? ui::BiStr(documents::MoneyText(tendered_)) : ui::BiStr();
  lblChange_->Caption = tenderedHere ? ui::BiStr(documents::MoneyText(change_)) : ui::BiStr();
  lblDue_->Caption = documents::MoneyText(pos::SaleDueShown(pos::SaleMoneyOf(Header())));
}
