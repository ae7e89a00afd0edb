// The sales invoice screen: its declaration, controls, lists, buttons and keys. The header's
// rules and postings are in SalesInvoiceHeader.cpp, the lines' in SalesInvoiceLines.cpp.
#include "sales/SalesInvoice.h"
#include "sales/SaleMoney.h"

#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/CashBoxTexts.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/ComboFillers.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/documents/LineTotals.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Panel.h"

namespace {

// Holds the function given to SetInvoiceDuesOpener, one for the whole process and not per session.
// It is empty until set, so PayDues tests it before the call. Being a local static, it is built on
// first use and does not depend on the order in which other globals are initialized.
TInvoiceDuesOpener& duesOpener() {
  static TInvoiceDuesOpener opener;
  return opener;
}

// Kept the same way as the dues opener; ShowSalesCustomerPicker and PickCustomer both test it for
// empty.
TCustomerPicker& customerPicker() {
  static TCustomerPicker picker;
  return picker;
}

// Takes the settings shared with other users of SalesInvoiceDeclBasics and adds what belongs to
// this screen. Anything assigned after that call wins over the shared value.
TDocumentDecl SalesInvoiceDecl() {
  TDocumentDecl s;
  s.FormName = "SalesInvoice";
  s.Caption = {"فواتير المبيعات", "Sales invoices"};
  s.ScreenKey = "Sales_Invoice";
  s.Opener = TDocumentOpener::SingleWindow;
  SalesInvoiceDeclBasics(s);
  s.ListTypes = {7, 11};
  s.Store = TDocumentStoreRule::DefaultStore;
  s.Party = {"Cust_id", "Customers", "Cust_id", "Cust_Code", "Cust_name", "Cust_nameE", 0,
             {"رقم العميل", "Customer code"}, {"اسم العميل", "Customer name"}};
  s.Locks.DateFixedOnceLines = true;
  // The Messages numbers are item numbers in Fx. Item 120 is filled in the constructor below, so
  // the two must change together.
  s.Messages.StoreFixed = 120;
  return s;
}

}  // namespace

// Fills only the common part of a declaration. Messages 1, 4, 5, 6 and 17 come from
// SalesInvoiceMessages, but 112, the Go to prompt, does not: a screen that uses these basics has
// to supply it in its own list.
void SalesInvoiceDeclBasics(TDocumentDecl& s) {
  s.Type = 7;
  s.NumberTypes = {7, 11};  // postponed sales share the range
  s.Locks.Posted = true;
  s.Messages.NotFound = 1;
  s.Messages.AlreadyDeleted = 4;
  s.Messages.Posted = 17;
  s.Messages.ConfirmDelete = 5;
  s.Messages.GotoPrompt = 112;
  s.Messages.BadDate = 6;
  s.PrintName = "PrintRep422";
  s.Money = documents::SaleMoneyFields();
  s.HeaderRule = documents::DiscountAndExtraRule();
  // Built from s.Money, so the money fields have to be assigned first.
  s.LineSums = documents::MoneyLineSums(s.Money);
  // Both are percentages, so they are listed apart from the money fields.
  s.NumberFields = {"Disc_b", "Cust_Bear_Percent"};
  s.LineNumberFields = {"Disc_b", "Disc_b_2"};
  // A typed batch is one of the store's, its expiry and price taken as the picker's are.
  s.LineBatchFromStock = true;
  s.TypedBatchPrice = true;
}

// Takes the screen's own items by value and appends the shared ones after them. Duplicates are not
// checked, so a screen's own list should keep off the shared numbers: 1, 4 to 6, 9 to 17 and 119.
std::vector<MsgHolderItemRec> SalesInvoiceMessages(std::vector<MsgHolderItemRec> own) {
  own.insert(own.end(), {
      {1, "رقم السجل المحدد غير موجود.", "The specified record number not found."},
      {4, "هذه الحركة ملغاة من قبل. لا يمكن التعديل أو الإلغاء.", "This transaction already deleted. Can't edit or delete."},
      {5, "سيتم إلغاء الحركة رقم (@).", "Attempt to delete transaction number (@)."},
      {6, "تاريخ الحركة غير صحيح.", "Incorrect transaction date."},
      {9, "المندوب المحدد موقوف حالياً.", "The specified commissary is currently suspended."},
      {10, "نسبة أو قيمة الخصم غير صحيحة.", "Invalid discount percentage or amount."},
      {11, "رقم التشغيلة أو تاريخ الصلاحية غير صحيح.", "Either batch number or expire date incorrect."},
      {12, "وحدة القياس غير صحيحة.", "Incorrect measurement unit."},
      {13, "الكمية غير صحيحة.", "Invalid quantity."},
      {14, "السعر غير صحيح.", "Invalid price."},
      {15, "تجاوز العميل حد الائتمان.", "The customer exceeded his credits limit."},
      {16, "تم إرجاع بعض الكمية. لا يمكن التعديل أو الحذف.", "Some quantity has been rejected. Can't edit or delete record."},
      {17, "لا يمكن التعديل أو الإلغاء لأن هذه الحركة مرحلة للحسابات.",
       "Editing or deleteing is not allowed because this transaction is posted to Accounts."},
      {119, "لا توجد أصناف، لا يمكن سداد هذه الفاتورة.", "No items exist,Cann't pay this invoice. "},
  });
  return own;
}

// Replaces the opener set before; an empty function leaves the Dues button without an effect.
void SetInvoiceDuesOpener(TInvoiceDuesOpener opener) { duesOpener() = std::move(opener); }
void SetSalesCustomerPicker(TCustomerPicker picker) { customerPicker() = std::move(picker); }
// The result tells whether a picker is set, not whether a customer was chosen. The choice comes
// through answer, which is not called when the result is false.
bool ShowSalesCustomerPicker(std::function<void(int Cust_id)> answer) {
  if (!customerPicker()) return false;
  customerPicker()(std::move(answer));
  return true;
}

// The controls are built before the rules that work on them are bound. Further down, handlers
// already in place are saved and wrapped, so a handler assigned later without doing the same would
// cut these off.
TSalesInvoice::TSalesInvoice() : TDocumentScreen(SalesInvoiceDecl()) {
  Fx.SetItems(SalesInvoiceMessages({
      {7, "رقم العميل غير صحيح.", "Incorrect customer number."},
      {18, "توجد مدفوعات أو مرتجعات على الفاتورة. لا يمكن الحذف أو التعديل.",
       "Some payments or some items has been rejected. Can't delete or edit ."},
      {19, "من فضلك أدخل رقم المخزن.", "Please, Enter The Store No."},
      {111, "انتقال", "Go to"},
      {112, "رقم الفاتورة", "Invoice no."},
      {113, "رقم العميل", "Customer code"},
      {114, "اسم العميل", "Customer name"},
      {120, "لا يمكن تغيير المخزن لأن الفاتورة بها أصناف.",
       "Changing stock no. is not allowed, the invoice has items related to it."},
      {121, "قيمة المصاريف الإضافية غير صحيحة.", "Invalid extra cost value."},
      {125, "لا يمكن تأجيل فاتورة بدون اسم عميل.", "Can't postponed invoice without customer name."},
      {127, "رقم الدفتر مكرر.", "Repeated book  Id."},
      {128, "رقم العميل غير صحيح.", "Incorrect Customer Id."},
      {130, "لا يمكن عمل سند لفاتورة مؤجلة.", "You can't make voucher to postponeded bill."},
      {131, kMainCashShortA, kMainCashShortE},
      {132, "المبلغ أكبر من صافي الفاتورة.", "The amount greater than bill net cost."},
      {133, "لا يمكن تغيير العميل لأن للفاتورة مبلغاً مسدداً.", "Can't change client as  bill has amount value.  "},
      {134, "سيصبح المبلغ أكبر من صافي الفاتورة.", "The amount will be greater than the net cost."},

  }));
  buildHeader();
  buildGrid();
  bindHeaderRules();
  bindLineRules();
  wrapLineEvents();

  // Add gets a handler that refuses to leave an invoice without lines for a new one. If there is
  // no such button, the step is skipped.
  if (auto* add = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1"))) add->OnClick = [this] { AddInvoice(); };
  // The handler already there runs first and may be empty, hence the test. If it raises,
  // checkHeaderLocks is not reached and the edit is refused for the earlier reason.
  auto headerBeforeEdit = Header().BeforeEdit;
  Header().BeforeEdit = [this, headerBeforeEdit](db::Dataset& ds) {
    if (headerBeforeEdit) headerBeforeEdit(ds);
    checkHeaderLocks();
  };
  // A cash-customer invoice left unpaid is paid before the list moves to another one (never
  // while a line's save is re-saving the header: that one is still in edit).
  auto headerBeforeScroll = Header().BeforeScroll;
  Header().BeforeScroll = [this, headerBeforeScroll](db::Dataset& ds) {
    if (headerBeforeScroll) headerBeforeScroll(ds);
    AutoPayCashInvoice();
  };
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
  // The unpaid cash invoice is settled before the earlier close handler runs, while the header can
  // still be read and changed.
  auto close = OnClose;
  OnClose = [this, close](ui::CloseAction& action) {
    AutoPayCashInvoice();
    if (close) close(action);
  };
}

// Defined here, where the dataset type held by the list pointers is complete.
TSalesInvoice::~TSalesInvoice() = default;

// The names given here are how other methods find the controls: OpenLookups and headerKeyRules
// search by name and skip what they do not find. Renaming a control therefore turns off its list
// or its locking without any error.
void TSalesInvoice::buildHeader() {
  ui::Panel& p = HeaderPanel();
  AddHeaderEdit("edtBook_id", "book_id", {"رقم الدفتر", "Book no."}, 80);
  add<ui::Label>("lblStore", &p).Caption = ui::BiStr("المخزن", "Store");
  add<ui::LookupCombo>("xStoreName", &p);
  add<ui::Label>("lblCust_Code", &p).Caption = ui::BiStr("رقم العميل", "Customer code");
  edtCust_Code_ = &AddPartyCodeEdit("xCust_Code", [this] { PickCustomer(); });
  lblCustName_ = &add<ui::Label>("lblCust_name", &p);
  add<ui::Label>("lblPayMethod", &p).Caption = ui::BiStr("طريقة الدفع", "Pay method");
  add<ui::LookupCombo>("ComPayMethod", &p);
  add<ui::Label>("lblComm", &p).Caption = ui::BiStr("المندوب", "Representative");
  add<ui::LookupCombo>("xComm_id", &p);
  add<ui::Label>("lblDriver", &p).Caption = ui::BiStr("السائق", "Driver");
  add<ui::LookupCombo>("xDriver_id", &p);
  add<ui::Label>("lblMainCust", &p).Caption = ui::BiStr("العميل الرئيسي", "Main customer");
  add<ui::LookupCombo>("dlMainCust", &p);
  AddHeaderEdit("edtCust_Bear_Bill_ID", "Cust_Bear_Bill_ID", {"رقم فاتورة التحمل", "Bearing bill"}, 90);
  AddHeaderEdit("edtCust_Bear_Percent", "Cust_Bear_Percent", {"نسبة التحمل", "Bearing %"}, 70);
  AddHeaderEdit("edtCust_Bear_Amount", "Cust_Bear_Amount", {"قيمة التحمل", "Bearing amount"}, 80);
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks"}, 200);
  add<ui::Label>("lblTotalCaption", &p).Caption = ui::BiStr("الإجمالي", "Total");
  lblTotal_ = &add<ui::Label>("lblTotal", &p);
  add<ui::Label>("lblTotalDiscCaption", &p).Caption = ui::BiStr("خصم الأصناف", "Line discounts");
  lblTotalDisc_ = &add<ui::Label>("lblTotalDisc", &p);
  // Items_cost, TaxAmount and Net_cost are results of the calculation, so their boxes show the
  // value and accept no typing.
  AddHeaderEdit("edtItems_cost", "Items_cost", {"الإجمالي بعد خصم الأصناف", "Total after line discounts"}, 90).ReadOnly = true;
  AddHeaderEdit("edtDisc_a", "Disc_a", {"الخصم", "Discount"}, 80);
  AddHeaderEdit("edtDisc_b", "Disc_b", {"الخصم %", "Discount %"}, 60);
  AddHeaderEdit("edtExtra_cost", "Extra_cost", {"مصاريف إضافية", "Extra cost"}, 80);
  AddHeaderEdit("edtTaxAmount", "TaxAmount", {"الضريبة", "VAT"}, 80).ReadOnly = true;
  AddHeaderEdit("edtNet_cost", "Net_cost", {"الصافي", "Net"}, 90).ReadOnly = true;
  AddHeaderEdit("edtAmount", "Amount", {"المدفوع", "Paid"}, 90);
  btnPayDues_ = &add<ui::Button>("btnPayDues", &p);
  btnPayDues_->Caption = ui::BiStr("المستحقات", "Dues");
  btnPayDues_->OnClick = [this] { PayDues(); };
  btnPrintVoucher_ = &add<ui::Button>("btnPrintVoucher", &p);
  btnPrintVoucher_->Caption = ui::BiStr("طباعة السند", "Print voucher");
  btnPrintVoucher_->OnClick = [this] {
    // Tests again what DocumentChanged used to show the button, since the invoice may have changed
    // since then. A Voucher_id of 0 prints nothing.
    if (!HasDocument() || !InvoiceIsEditable()) return;
    const int voucher = FieldInt(Header().FieldByName("Voucher_id"));
    if (voucher > 0) CallPrint("PrintRep413", {voucher, 0});
  };
  add<ui::Label>("lblRemainderCaption", &p).Caption = ui::BiStr("المتبقي", "Remainder");
  lblRemainder_ = &add<ui::Label>("lblRemainder", &p);
  add<ui::Label>("lblCurItemLedgerCaption", &p).Caption = ui::BiStr("الرصيد الحالي للصنف", "Current Item Ledger");
  lblCurItemLedger_ = &add<ui::Label>("lblCurItemLedger", &p);
}

void TSalesInvoice::OpenLookups() {
  const bool ar = SessionIsRTL();
  // Fills one combo and binds it to its header field. The English name column comes before the
  // Arabic one in the arguments; representatives and drivers have a single name, so it is passed
  // for both.
  auto combo = [&](const char* name, std::unique_ptr<db::Dataset>& list, const char* nameE, const char* nameA,
                   const char* key, const char* field, const std::string& sql) {
    auto* c = dynamic_cast<ui::LookupCombo*>(findComponent(name));
    if (!c) return;
    SetupLookupCombo(this, *c, list, nameE, nameA, key, field, sql);
    c->Link.bind(&Header(), field);
  };
  (void)ar;
  combo("xStoreName", stores_, "NameE", "NameA", "Store_id", "Store_id",
        "SELECT Store_id, Store_Name AS NameA, Store_NameE AS NameE FROM Stores");
  combo("ComPayMethod", payMethods_, "name_e", "name_a", "id", "Pay_Method_no",
        "SELECT id, name_a, name_e FROM Payment_methods WHERE id IN (0, 1) ORDER BY id");
  // Only active representatives can be chosen; the driver and main customer lists below are
  // limited in the same way.
  combo("xComm_id", comms_, "Comm_name", "Comm_name", "Comm_id", "Comm_id",
        "SELECT Comm_id, Comm_name FROM Commissary WHERE Is_active <> 0 ORDER BY Comm_id");
  combo("xDriver_id", drivers_, "Driver_name", "Driver_name", "Driver_id", "Driver_id",
        "SELECT Driver_id, Driver_name FROM Drivers WHERE Is_active <> 0 ORDER BY Driver_id");
  // The key chosen here is a Cust_id but is stored in Main_Cust_id, so it does not touch the
  // invoice's own customer.
  combo("dlMainCust", mainCusts_, "Cust_nameE", "Cust_name", "Cust_id", "Main_Cust_id",
        "SELECT Cust_id, Cust_name, Cust_nameE FROM Customers WHERE Is_active <> 0 ORDER BY Cust_id");
}

void TSalesInvoice::ListStatement(std::string& sql, db::Params& params) const {
  // Sales and postponed sales of every store, cancelled ones included.
  (void)params;
  // The types repeat ListTypes in SalesInvoiceDecl and must change together with it. Both types
  // share one number range, so ordering by Trans_ID puts them in a single sequence.
  sql = "SELECT * FROM Trans_a WHERE Trans_type IN (7, 11) ORDER BY Trans_ID";
}

void TSalesInvoice::headerKeyRules() {
  // False without a document, which leaves customer, date and book open and the amounts locked.
  // With lines and a net of 50.00 it is the other way round; with lines and a net of 0.00 both
  // groups are locked.
  const bool lines = HasDocument() && LineTotals().Any;
  // Who the invoice is for, when and in which book are fixed once it has lines.
  for (const char* name : {"xCust_Code", "edtTrans_date", "edtBook_id"})
    if (auto* box = dynamic_cast<ui::Edit*>(findComponent(name))) box->ReadOnly = lines;
  // Amounts are typed only on an invoice with lines and a net to pay.
  const bool amounts = lines && Header().Active() && Header().FieldByName("Net_cost").AsCurrency() > Currency{};
  for (const char* name :
       {"edtAmount", "edtExtra_cost", "edtDisc_a", "edtDisc_b", "edtCust_Bear_Percent", "edtCust_Bear_Amount"})
    if (auto* box = dynamic_cast<ui::Edit*>(findComponent(name))) box->ReadOnly = !amounts;
}

// Brings the customer, the totals, the locks and the voucher button in line with the header as it
// now stands. Each is set both ways on every call, so nothing remains from the invoice shown
// before.
void TSalesInvoice::DocumentChanged() {
  showCustomer(HeaderJustSaved());
  showTotals();
  headerKeyRules();
  const bool browsing = Header().Active() && Header().State() == db::DatasetState::Browse && HasDocument();
  // The button needs an editable invoice that has a voucher and is not being edited. A current
  // line with Qty_in above zero hides it; closed or empty lines are tested first, so the field is
  // not read without a row.
  btnPrintVoucher_->Visible = browsing && FieldInt(Header().FieldByName("Voucher_id")) > 0 && InvoiceIsEditable() &&
                              (!Lines().Active() || Lines().IsEmpty() ||
                               Lines().FieldByName("Qty_in").AsCurrency() <= Currency{});
}

void TSalesInvoice::showRemainder() {
  // The label test covers a call made before buildHeader has created it. A net of 120.00 with
  // 50.00 paid shows 70.00.
  if (!lblRemainder_ || !Header().Active()) return;
  const db::Dataset& h = Header();
  lblRemainder_->Caption = documents::MoneyText(h.FieldByName("Net_cost").AsCurrency() - h.FieldByName("Amount").AsCurrency());
}

void TSalesInvoice::showTotals() {
  if (!lblTotal_ || !Header().Active()) return;
  showRemainder();
  // Gross and line discount have no bound box of their own, so they are worked out again from the
  // header and the line sums on each call.
  const documents::TDocumentTotals t = sales::SaleTotals(Header(), MoneySums(), {});
  lblTotal_->Caption = documents::MoneyText(t.Gross);
  lblTotalDisc_->Caption = documents::MoneyText(t.LineDiscount);
}

// ---------------------------------------------------------------------------------------
// Buttons and keys

void TSalesInvoice::AddInvoice() {
  db::Dataset& h = Header();
  if (!h.Active()) return;
  // With no invoice in the list there is nothing to check or pay, so the first one starts at once.
  if (h.IsEmpty()) {
    h.Append();
    return;
  }
  // An invoice still being inserted, or one without lines, stays current and no other is started,
  // so empty invoices do not pile up.
  if (h.State() == db::DatasetState::Insert || !HasLines(CurrentKey())) return;
  // Must come before Append, while the invoice being left is still the current row.
  AutoPayCashInvoice();
  h.Append();
}

void TSalesInvoice::PickCustomer() {
  // Once there are lines the picker stays shut, in step with the read-only code box set by
  // headerKeyRules.
  if (!customerPicker() || (HasDocument() && HasLines(CurrentKey()))) return;
  auto later = Later(*this);
  customerPicker()([later](int cust) {
    if (cust == -1) return;
    // The callback works on the screen it is handed, not on a captured this, because the answer
    // comes after this method has returned.
    later([cust](TDocumentScreen& s) {
      db::Dataset& h = s.Header();
      // A header already in edit keeps its pending changes. Otherwise Edit starts here and runs
      // BeforeEdit, so checkHeaderLocks can still refuse the new customer.
      if (!h.IsEditing()) h.Edit();
      h.FieldByName("Cust_id").setAsInteger(cust);
    });
  });
}

void TSalesInvoice::PayDues() {
  if (!HasDocument() || !HasLines(CurrentKey())) return;
  // The pending line is saved first, because that can change the header; then the header is saved,
  // so the amounts read below are the stored ones.
  Lines().CheckBrowseMode();
  if (Header().IsEditing()) Header().Post();
  const db::Dataset& h = Header();
  TInvoiceDues dues;
  dues.Store_id = FieldInt(h.FieldByName("Store_id"));
  dues.Trans_type = FieldInt(h.FieldByName("Trans_type"));
  dues.Trans_id = FieldInt(h.FieldByName("Trans_ID"));
  dues.Cust_id = FieldInt(h.FieldByName("Cust_id"));
  const Currency net = h.FieldByName("Net_cost").AsCurrency(), paid = h.FieldByName("Amount").AsCurrency();
  const Currency bearAmount = h.FieldByName("Cust_Bear_Amount").AsCurrency();
  // Either a bearing amount or a bearing percent above zero makes this an invoice of which the
  // customer bears a part.
  const bool bears = bearAmount > Currency{} || h.FieldByName("Cust_Bear_Percent").AsCurrency() > Currency{};
  auto open = [](TInvoiceDues d) {
    if (duesOpener()) duesOpener()(d);
  };
  if (!bears) {
    // Without bearing the whole remainder is asked for: net 200.00 with 50.00 paid gives 150.00. A
    // fully paid invoice opens nothing.
    dues.Amount = net - paid;
    if (dues.Amount > Currency{}) open(dues);
    return;
  }
  // The customer's part comes first: bearing 80.00 with 30.00 paid asks for 50.00, whatever the
  // net is.
  if (bearAmount - paid > Currency{}) {
    dues.Amount = bearAmount - paid;
    open(dues);
    return;
  }
  // The customer's part is covered by now. Net 200.00 with 80.00 paid leaves 120.00, which is
  // opened only on Yes; dues is captured by value because the answer comes later.
  if (net - paid <= Currency{}) return;
  dues.Amount = net - paid;
  ui::Confirm(LangText("قيمة تحمل العميل مسددة ", "Bill bear is payed .  "), [dues, open](int answer) {
    if (answer == ui::mrYes) open(dues);
  });
}

void RegisterSalesInvoice() {
  RegisterProc("SalesInvoice", [] { ShowDocumentScreen<TSalesInvoice>(true); });
  // The key must stay the same as ScreenKey in SalesInvoiceDecl.
  RegisterScreen("Sales_Invoice", "Sales invoices", "فواتير المبيعات");
}
