// The cash-customer sales invoice: declaration, controls, rules, checks, postings and Pay.
#include "sales/CashSale.h"

#include <string>

#include "engines/ledger/CashLedger.h"
#include "engines/stock/ItemChecks.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/ComboFillers.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/Permissions.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Panel.h"
#include "sales/OneDiscountLines.h"
#include "sales/SaleLineVat.h"
#include "sales/SaleLines.h"
#include "sales/SaleMoney.h"
#include "sales/SalesDocParts.h"
#include "sales/SalesInvoice.h"

namespace {

TDocumentDecl SalesCashInvoiceDecl() {
  TDocumentDecl s;
  s.FormName = "SalesCashInvoice";
  s.Caption = {"فواتير المبيعات النقدية", "  Sales cash invoices"};
  s.ScreenKey = "Sales_Cash_Invoice";
  SalesInvoiceDeclBasics(s);
  s.Store = TDocumentStoreRule::Typed;
  return s;
}


// For writes whose failure must stop the work: a failed statement raises with its SQL, so the
// steps after it in Pay do not run on a half-written payment.
void execOrRaise(const std::string& sql, const db::Params& p) {
  auto r = sales::SessionDb().exec(sql, p);
  if (!r) RaiseDatabaseError(r.error, sql);
}

// Both the session's module and its cash ledger must exist. Callers get a reference and need no
// null check, because a session without them raises here.
TCashLedger& ledger() {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->CashAdm)
    RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  return *m->CashAdm;
}

}  // namespace

// Answers 0 when the settings are not loaded, so callers must be ready for a number that belongs
// to no customer.
int TSalesCashInvoice::CashCustomer() {
  const TAppSetupDataRec* s = sales::Setup();
  return s ? s->CashCustomer : 0;
}

bool TSalesCashInvoice::CashCustomerExists() {
  Tx11AdoConnection* conn = SessionConn();
  return conn && conn->DCount("Customers", "Cust_id = ?", {CashCustomer()}) > 0;
}

// Builds the header fields and line columns, then binds the discount rules and the locks. The
// dataset events are wrapped rather than replaced: the handler already in place is kept and called
// from the new one, so what was attached before this constructor still runs.
TSalesCashInvoice::TSalesCashInvoice() : TDocumentScreen(SalesCashInvoiceDecl()) {
  Fx.SetItems(SalesInvoiceMessages({
      {18, "توجد مدفوعات أو مرتجعات على الفاتورة. لا يمكن الحذف.",
       "Some payments or some items has been rejected. Can't delete."},
      {19, "من فضلك أدخل رقم المخزن.", "Please, Enter the Store Number."},
      {112, "رقم الفاتورة", "Invoice Code"},
  }));
  ui::Panel& p = HeaderPanel();
  AddHeaderEdit("xStore_id", "Store_id", {"رقم المخزن", "Store no."}, 60).Filter = ui::KeyFilter::Digits;
  add<ui::LookupCombo>("xStoreName_", &p);
  add<ui::Label>("lblComm", &p).Caption = ui::BiStr("المندوب", "Commissary");
  add<ui::LookupCombo>("xComm_id_", &p);
  AddHeaderEdit("edtItems_cost", "Items_cost", {"الإجمالي", "Gross"}, 90).ReadOnly = true;
  AddHeaderEdit("edtDisc_a", "Disc_a", {"قيمة الخصم", "Disc. amount"}, 80);
  AddHeaderEdit("edtDisc_b", "Disc_b", {"نسبة الخصم", "Disc. percent"}, 60);
  AddHeaderEdit("edtTaxAmount", "TaxAmount", {"الضريبة", "VAT"}, 80).ReadOnly = true;
  AddHeaderEdit("edtNet_cost", "Net_cost", {"الصافي", "Net Cost"}, 90).ReadOnly = true;
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks"}, 200);
  btnPay_ = &add<ui::Button>("btnPay", &p);
  btnPay_->Caption = ui::BiStr("سداد", "Pay");
  btnPay_->OnClick = [this] { Pay(); };

  db::Dataset& l = Lines();
  sales::AddLineDisplay(l, false);
  const TAppSetupDataRec* s = sales::Setup();
  const bool batches = s && s->UseExpireDate;
  sales::AddLineColumns(*this, batches,
                        {{"التشغيلة", "Batch"}, {"الخصم", "Discount"}, {"النسبة", "Percent"}, {"الإجمالي", "Total"}});
  auto later = Later(*this);
  SetLinePicker("Item_id", [this, later] {
    // Each picker asks paid() at the moment it is used, not when it is bound, since the same
    // screen moves between paid and unpaid invoices.
    if (!paid()) sales::PickLineItem(*this, later);
  });
  SetLinePicker("ItemName", [this, later] {
    if (!paid()) sales::PickLineItem(*this, later);
  });
  SetLinePicker("UnitName", [this, later] {
    if (!paid()) sales::PickLineUnit(*this, later);
  });
  for (const char* col : {"Batch_id", "Exp_datestr"})
    SetLinePicker(col, [this, later] {
      // The batch pickers also stay shut on a deleted or posted invoice.
      if (!paid() && !IsDeleted() && !IsPosted()) sales::PickLineBatch(*this, later, true);
    });
  // The two guards are shared flags. Methods here raise them while they write fields themselves
  // and lower them afterwards, so a new method that writes price, discount or total fields should
  // do the same.
  lineGuard_ = sales::BindOneDiscountLines(*this, {});
  headerGuard_ = sales::BindHeaderDiscount(*this, false, [this] { deriveNet(Header()); });

  // Takes over the click of the add button when the screen has one; a missing button is passed
  // over.
  if (auto* add = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1"))) add->OnClick = [this] { AddInvoice(); };
  auto headerBeforeEdit = Header().BeforeEdit;
  Header().BeforeEdit = [this, headerBeforeEdit](db::Dataset& ds) {
    if (headerBeforeEdit) headerBeforeEdit(ds);
    // Here the earlier handler runs before the lock check, while the line events below check the
    // locks first, so a refused line change never reaches their earlier handlers.
    checkPaidLocks(true);
  };
  auto beforeEdit = l.BeforeEdit, beforeInsert = l.BeforeInsert, beforeDelete = l.BeforeDelete;
  l.BeforeEdit = [this, beforeEdit](db::Dataset& ds) {
    checkPaidLocks(false);
    if (beforeEdit) beforeEdit(ds);
  };
  l.BeforeInsert = [this, beforeInsert](db::Dataset& ds) {
    // A new invoice that has no document yet has nothing to lock, so its first line goes in
    // unchecked.
    if (HasDocument()) checkPaidLocks(false);
    if (beforeInsert) beforeInsert(ds);
  };
  l.BeforeDelete = [this, beforeDelete](db::Dataset& ds) {
    checkPaidLocks(false);
    if (beforeDelete) beforeDelete(ds);
  };
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
}

TSalesCashInvoice::~TSalesCashInvoice() = default;

void TSalesCashInvoice::OpenLookups() { sales::OpenStoreAndRepCombos(*this, stores_, comms_); }

void TSalesCashInvoice::ListStatement(std::string& sql, db::Params& params) const {
  // The cash customer's sales of every store, cancelled ones included.
  sql = "SELECT * FROM Trans_a WHERE Trans_type = 7 AND Cust_id = ? ORDER BY Trans_ID";
  params.emplace_back(CashCustomer());
}

void TSalesCashInvoice::HeaderDefaults(db::Dataset& h) {
  *headerGuard_ = true;
  // Every invoice of this screen belongs to the cash customer; ListStatement finds it again by
  // this number.
  h.FieldByName("Cust_id").setAsInteger(CashCustomer());
  // Zero marks an invoice typed here. A number above zero means it was made from another document,
  // and then its lines are locked.
  h.FieldByName("Serial_id").setAsInteger(0);
  for (const char* f : {"Amount", "Items_cost", "Disc_a", "Disc_b", "Extra_cost", "Net_cost"})
    h.FieldByName(f).setAsCurrency(Currency{});
  h.FieldByName("TaxAmount").setAsFloat(0);
  h.FieldByName("Postponed").setAsInteger(0);
  h.FieldByName("Pay_Method_no").setAsInteger(1);
  *headerGuard_ = false;
}

void TSalesCashInvoice::LineDefaults(db::Dataset& l) {
  *lineGuard_ = true;
  // One unit of quantity one, so an untouched line already passes the minimum quantity in
  // CheckLine. Qty_out stays zero until that check works it out.
  l.FieldByName("Qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  for (const char* f : {"Qty_in", "Qty_out", "Price", "Cost", "Disc_a", "Disc_b", "Disc_a_2", "Disc_b_2", "Profit"})
    l.FieldByName(f).setAsCurrency(Currency{});
  l.FieldByName("Batch_id").setAsInteger(0);
  l.FieldByName("Exp_date").setAsInteger(0);
  // The customer's class gives the line its starting discount percent. A customer without a class
  // gets no row, and the zero set above stays.
  const auto c = sales::SessionDb().query(
      "SELECT Cust_class.Disc FROM Customers JOIN Cust_class ON Cust_class.Class_id = Customers.Class_id "
      "WHERE Customers.Cust_id = ? AND Customers.Class_id > 0",
      {FieldInt(Header().FieldByName("Cust_id"))});
  if (c && !c.empty()) l.FieldByName("Disc_b").setAsCurrency(ValueMoney(c.rows[0][0]));
  *lineGuard_ = false;
}

void TSalesCashInvoice::deriveNet(db::Dataset& h) {
  // Works the header's totals from the sums of the lines and the discounts held in the header, and
  // writes them into the same record. It does not raise the guard itself; CheckHeader and
  // RecomputeTotals do so around the call.
  sales::WriteSaleTotals(h, sales::SaleTotals(h, MoneySums(), {}), "");
}

// ---------------------------------------------------------------------------------------
// Checks and locks

bool TSalesCashInvoice::paid() const {
  // Paid means a stored invoice whose Amount is above zero, which Pay sets. A closed or empty
  // dataset and an invoice still being inserted count as unpaid.
  const db::Dataset& h = Header();
  return h.Active() && !h.IsEmpty() && h.State() != db::DatasetState::Insert && FieldMoney(h.FieldByName("Amount")) > Currency{};
}

void TSalesCashInvoice::checkPaidLocks(bool header) {
  // Called before a change of the header (true) or of a line (false). It refuses when the current
  // line has a Qty_in above zero, when the invoice is paid, or, for lines only, when the invoice
  // came from another document. That last refusal aborts without a message of its own and leaves
  // the header open to change.
  const db::Dataset& l = Lines();
  // For a line change, the line's Qty_in is looked at only in browse state, not while the line is
  // already being edited or inserted; for a header change the state does not matter.
  const bool currentLine = l.Active() && !l.IsEmpty() && (header || l.State() == db::DatasetState::Browse);
  if (currentLine && FieldMoney(l.FieldByName("Qty_in")) > Currency{}) RaiseError(Fx.GetItem(16), this);
  if (paid()) RaiseError(Fx.GetItem(18), this);
  // An invoice made from another document keeps the lines it was given.
  if (!header && HasDocument() && FieldInt(Header().FieldByName("Serial_id")) > 0) throw ui::Abort{};
}

void TSalesCashInvoice::CheckHeader(db::Dataset& h) {
  sales::CheckStoreAndDate(h, Fx.GetItem(19), Fx.GetItem(6), this);
  Tx11AdoConnection* conn = SessionConn();
  const int comm = FieldInt(h.FieldByName("Comm_id"));
  // Only a representative marked inactive is refused; zero means none was chosen and skips the
  // lookup.
  if (comm > 0 && conn->DCount("Commissary", "Comm_id = ? AND Is_active = 0", {comm}) > 0) RaiseError(Fx.GetItem(9), this);
  sales::CheckHeaderDiscount(h, Fx.GetItem(10), this, *headerGuard_);
  *headerGuard_ = true;
  // The totals are worked again after the discount is checked, so the saved net agrees with the
  // discount saved beside it.
  deriveNet(h);
  *headerGuard_ = false;
}

void TSalesCashInvoice::CheckLine(db::Dataset& l) {
  // All refusals come before the first write to the line, so a refused line keeps its derived
  // fields as they were. The derived ones follow in order: base quantity, VAT, cost and profit,
  // date.
  if (!CheckItemIdField(l.FieldByName("Item_id"), true)) throw ui::Abort{};
  if (!CheckCanSell(l.FieldByName("Item_id"), true)) throw ui::Abort{};
  const TAppSetupDataRec* s = sales::Setup();
  // When the settings use expiry dates and the item is marked for them, both a batch and an expiry
  // date are required; one of the two is not enough.
  if (s && s->UseExpireDate &&
      sales::SessionDb().query("SELECT 1 FROM Items WHERE Item_id = ? AND Use_date <> 0", {l.FieldByName("Item_id").AsString()})
              .size() > 0 &&
      (FieldInt(l.FieldByName("Batch_id")) <= 0 || FieldInt(l.FieldByName("Exp_date")) <= 0))
    RaiseError(Fx.GetItem(11), this);
  if (FieldInt(l.FieldByName("Unit_id")) < 1) RaiseError(Fx.GetItem(12), this);
  const Currency qty = FieldMoney(l.FieldByName("Qty"));
  // The least quantity is one whole unit: 0.5 is refused and 1.5 passes.
  if (qty < Currency::fromInt(1)) RaiseError(Fx.GetItem(13), this);
  const Currency price = FieldMoney(l.FieldByName("Price"));
  if (price < Currency{}) RaiseError(Fx.GetItem(14), this);
  const Currency discA = FieldMoney(l.FieldByName("Disc_a")), discB = FieldMoney(l.FieldByName("Disc_b"));
  // Disc_a is money off one unit and cannot exceed the price; Disc_b is a percent from 0 to 100.
  if (discA < Currency{} || discA > price || discB < Currency{} || discB > Currency::fromInt(100))
    RaiseError(Fx.GetItem(10), this);
  // The discount comes off each unit before multiplying: a price of 10.00 less 1.50, times 3,
  // gives 25.50.
  const Currency gross = (price - discA).mul(qty, db::Rounding::HalfEven);
  const Currency avail = ledger().CreditsAvailHeld(FieldInt(Header().FieldByName("Cust_id")), SessionIsRTL());
  // An answer of -1 turns the comparison off. Otherwise the line may use the available credit
  // exactly, but not go over it.
  if (avail != Currency::fromInt(-1) && avail < gross) RaiseError(Fx.GetItem(15), this);
  // The quantity in base units: 3 boxes of 12 give 36. It must be set before the line is posted to
  // stock.
  l.FieldByName("Qty_out").setAsCurrency(FieldMoney(l.FieldByName("Unit_qty")).mul(qty, db::Rounding::HalfEven));
  // VAT by the rule of the sales invoice and the till: the rate in force for a VAT item.
  sales::PriceSaleLineVat(l);
  // Cost and profit as every sale line keeps them: the net unit price (the cash invoice has
  // no second discount) and what it earns over the batch's cost.
  const sales::TSaleLineNet net = sales::SaleLineNetOf(
      l, qty, price, discA, Currency{},
      sales::UnitPurchaseCost(l.FieldByName("Item_id").AsString(), FieldInt(l.FieldByName("Unit_id")),
                              FieldInt(l.FieldByName("Batch_id")), FieldInt(l.FieldByName("Exp_date")),
                              FieldInt(Header().FieldByName("Store_id")), qty));
  l.FieldByName("Cost").setAsCurrency(net.Cost);
  l.FieldByName("Profit").setAsCurrency(net.Profit);
  // The line keeps its own copy of the invoice's date, refreshed each time the line is checked.
  l.FieldByName("Trans_date").setValue(Header().FieldByName("Trans_date").AsValue());
}

void TSalesCashInvoice::CheckDelete(db::Dataset& h) {
  // Deleting asks only whether money was received; the payment has its own voucher and ledger
  // entries, which this screen's postings do not take back.
  if (FieldMoney(h.FieldByName("Amount")) > Currency{}) RaiseError(Fx.GetItem(18), this);
}

// ---------------------------------------------------------------------------------------
// Postings

void TSalesCashInvoice::PostHeader(db::Dataset& h, TPosting p) {
  // Values are read for the phase being posted. Without a customer on that side there is nothing
  // to move.
  if (ValueFor(h.FieldByName("Cust_id"), p).isNull()) return;
  const int cust = IntFor(h.FieldByName("Cust_id"), p), date = IntFor(h.FieldByName("Trans_date"), p);
  const Currency net = AmountFor(h.FieldByName("Net_cost"), p);
  // Taking back posts the negative of the net: raising an invoice from 100 to 120 moves the
  // customer's debits by -100 and then by 120, so by 20 in all.
  const Currency debits = p == TPosting::TakeBack ? -net : net;
  if (cust < 0 || debits.isZero()) return;
  TCashLedger& l = ledger();
  if (!l.UpdateCustLedger(cust, cust, date, date, debits, Currency{}, false)) RaiseError(l.ErrorMessage(), this);
}

void TSalesCashInvoice::PostLine(db::Dataset& l, TPosting p) {
  // Stock moves first, because a kit's profit depends on the parts that this call takes out.
  sales::PostSaleLineStock(l, p == TPosting::TakeBack);
  // A kit's parts have left: the line's profit is over what they took.
  Currency profit;
  // The profit is rewritten only when applying, and only while the record can still be written.
  // For a line that TakenKitProfit declines, the profit from CheckLine stands.
  if (p == TPosting::Apply && l.IsEditing() && sales::TakenKitProfit(l, FieldMoney(l.FieldByName("Qty")), profit))
    l.FieldByName("Profit").setAsCurrency(profit);
}

void TSalesCashInvoice::RecomputeTotals(db::Dataset& h) {
  // The goods total comes from the lines and must be written before the net is derived from the
  // header.
  const Currency items = documents::Shown(MoneySums().Goods);
  *headerGuard_ = true;
  h.FieldByName("Items_cost").setAsCurrency(items);
  deriveNet(h);
  // A net below zero is not kept: the net and both header discounts are set to zero together.
  if (FieldMoney(h.FieldByName("Net_cost")) < Currency{})
    for (const char* f : {"Net_cost", "Disc_a", "Disc_b"}) h.FieldByName(f).setAsCurrency(Currency{});
  *headerGuard_ = false;
}

// ---------------------------------------------------------------------------------------
// Buttons

void TSalesCashInvoice::DocumentChanged() {
  // The store of an invoice with lines stays.
  if (auto* store = dynamic_cast<ui::Edit*>(findComponent("xStore_id"))) store->ReadOnly = HasDocument() && HasLines(CurrentKey());
  // The same two conditions that checkPaidLocks refuses for lines, shown to the user in advance by
  // shutting the line bar and the grid. This method only switches them off; it does not switch
  // them on again.
  const bool locked = paid() || (HasDocument() && FieldInt(Header().FieldByName("Serial_id")) > 0);
  if (locked) {
    LineBar().Enabled = false;
    Grid().ReadOnly = true;
  }
}

void TSalesCashInvoice::AddInvoice() { sales::AddAfterLines(*this); }

void TSalesCashInvoice::Pay() {
  // Takes payment of the whole net in cash: saves the invoice, draws a voucher number, writes the
  // voucher, credits the customer, debits the cash ledger and stores the amount on the invoice.
  // These belong together, so a step that fails raises and the later ones do not run.
  db::Dataset& h = Header();
  if (!h.Active() || (h.IsEmpty() && h.State() != db::DatasetState::Insert)) return;
  if (HasDocument() && IsDeleted()) RaiseError(Fx.GetItem(4), this);
  if (HasDocument() && IsPosted()) RaiseError(Fx.GetItem(17), this);
  if (paid()) RaiseError(Fx.GetItem(18), this);
  // The right to this screen is checked again before anything is saved or written.
  CheckOpenPermission(Decl().ScreenKey);
  // The invoice is saved first, so the voucher names its number.
  Lines().CheckBrowseMode();
  // Posting runs CheckHeader, so the net read below is the freshly derived one.
  if (h.IsEditing()) h.Post();
  // Read after saving, so the key is that of the stored invoice.
  const TDocumentKey k = CurrentKey();
  const Currency net = FieldMoney(h.FieldByName("Net_cost"));
  // An invoice without lines, or one whose net is zero or less, gives no voucher to write.
  if (!HasLines(k) || net <= Currency{}) RaiseError(Fx.GetItem(119), this);
  const int date = FieldInt(h.FieldByName("Trans_date")), cust = FieldInt(h.FieldByName("Cust_id"));
  db::Connection& c = sales::SessionDb();
  // Joins a unit of work that is already open, otherwise starts one, so the voucher number, the
  // ledgers and the invoice share one unit.
  if (!c.inUnitOfWork() && !c.beginUnit()) RaiseDbError(c.lastError());
  // The lock comes before the highest number is read; otherwise two payments at the same moment
  // could both read 41 and both take 42.
  if (!c.lockNextKey("Vouchers", "Trans_id#0")) RaiseDbError(c.lastError());
  const db::Value last = sales::QueryOrRaise("SELECT MAX(Trans_id) FROM Vouchers WHERE Trans_type = 0", {}).scalar();
  // An empty table gives null, so the first voucher is number 1.
  const long long voucher = (last.isNull() ? 0 : last.AsInteger()) + 1;
  // The largest 32-bit integer. The sum is held in a wider type so the test works before the casts
  // below.
  if (voucher > 2147483647) RaiseError(LangText("لا توجد أرقام متاحة.", "No document numbers are left."));
  // The voucher points back to its invoice by source type 7, the sales type of Trans_a, with the
  // invoice's number and store. The net goes to Credits, the side the customer's ledger receives
  // next.
  execOrRaise(
      "INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Source_type, Pay_mode, Cust_id, Source_id, Debits, Credits, "
      "User_id, Source_Store_id) VALUES (0, ?, ?, 7, 0, ?, ?, 0, ?, ?, ?)",
      {static_cast<int>(voucher), date, cust, k.Trans_id, net, SessionUserId(), k.Store_id});
  TCashLedger& l = ledger();
  // Balances the debit made when the invoice was posted: a net of 250 was debited there and 250 is
  // credited here.
  if (!l.UpdateCustLedger(cust, cust, date, date, Currency{}, net, false)) RaiseError(l.ErrorMessage(), this);
  // The cash ledger takes the same net on its debit side under the invoice's date, not the day of
  // payment.
  if (!l.UpdateCashLedger(date, date, net, Currency{}, SessionIsRTL(), false)) RaiseError(l.ErrorMessage(), this);
  // Amount above zero is what makes paid() true. Writing it by statement avoids the header's edit
  // events and a second posting of the invoice's net.
  execOrRaise("UPDATE Trans_a SET Amount = ?, User_id = ? WHERE Store_id = ? AND Trans_type = ? AND Trans_ID = ?",
              {net, SessionUserId(), k.Store_id, k.Trans_type, k.Trans_id});
  // The open dataset does not know of the direct update, so the list is read again at the same
  // invoice; the locks then see the new amount.
  ReopenList(k);
  // The receipt prints once the payment is committed.
  if (ui::Session* s = ui::Session::current())
    s->post([voucher] { CallPrint("PrintRep413", {static_cast<int>(voucher), 0}); });
}

TSalesCashInvoice* OpenSalesCashInvoice() {
  const TUniMainModule* m = UniMainModule();
  // The cash customer is looked up only when a current store is set. If it is missing, the user is
  // sent to the program options and the caller gets a null pointer.
  if (m && m->CurStore_id > 0 && !TSalesCashInvoice::CashCustomerExists()) {
    ui::ShowMessage(ui::MsgKind::Error,
                    LangText("رقم عميل المبيعات النقدية غير محدد. من فضلك راجع وظيفة [خيارات التشغيل].",
                             "Unspecified Cash Sales Customer. Please refer to [Program Options]."));
    return nullptr;
  }
  return ShowDocumentScreen<TSalesCashInvoice>(true);
}

void RegisterSalesCashInvoice() {
  RegisterProc("SalesCashInvoice", [] { OpenSalesCashInvoice(); });
  RegisterScreen("Sales_Cash_Invoice", "Sales cash invoices", "فواتير المبيعات النقدية");
}
