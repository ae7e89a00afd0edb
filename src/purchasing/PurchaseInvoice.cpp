// The purchase invoice screen: its declaration, messages, controls, buttons, menus and
// keys. The header's rules and postings are in PurchaseInvoiceHeader.cpp, the lines' in
// PurchaseInvoiceLines.cpp.
#include "purchasing/PurchaseInvoice.h"

#include <map>
#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/CashBoxTexts.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/ComboFillers.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/AskFor.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/documents/LineMoney.h"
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
#include "purchasing/VendorBillSearch.h"

namespace {

// Held in a function so that it exists from the first call on, whatever the start-up order of
// other files. It is one value for the whole process, not one per session.
std::function<void(int)>& voucherOpener() {
  static std::function<void(int)> opener;
  return opener;
}

// The same pattern for the named actions, again shared by all sessions.
std::map<std::string, TPurchaseInvoiceAction>& actions() {
  static std::map<std::string, TPurchaseInvoiceAction> list;
  return list;
}

void notRegistered(const std::string& name) {
  ShowErrorMsg(nullptr, NotRegisteredText(name));
}

// Describes the document for the TDocumentScreen base, which gets it as its constructor argument,
// before any of this screen's own controls exist.
TDocumentDecl PurchaseInvoiceDecl() {
  TDocumentDecl s;
  s.FormName = "PurchaseInvoice";
  s.Caption = {"فاتورة مشتريات", "  Purchases invoice"};
  s.ScreenKey = "TPurchaseInvoice";
  s.Opener = TDocumentOpener::SingleWindow;
  s.Type = 5;
  s.ListTypes = {5, 10};
  s.NumberTypes = {5, 10};  // a postponed purchase keeps its number when it is released
  s.Store = TDocumentStoreRule::DefaultStore;
  s.Locks.Posted = true;
  s.Locks.DateFixedOnceLines = true;
  // These are entry numbers of Fx, which the constructor fills. Renumbering an entry there means
  // changing it here too.
  s.Messages.NotFound = 1;
  s.Messages.AlreadyDeleted = 15;
  s.Messages.Posted = 18;
  s.Messages.ConfirmDelete = 17;
  s.Messages.GotoPrompt = 112;
  s.Messages.BadDate = 2;
  s.Messages.StoreFixed = 125;
  s.Messages.ConfirmLineDelete = 20;
  s.PrintName = "PrintRep437";
  s.PrintKeys = {"Store_id", "Trans_ID", "Trans_type"};
  s.OpenWhenEmpty = true;
  // In the order of TPurchaseSum: the money sums first.
  s.Money = documents::PurchaseMoneyFields();
  // The position in LineSums is the index by which the totals are read, as showTotals does with
  // kPurchaseGross. New sums therefore go at the end and existing ones must not be reordered.
  s.LineSums = documents::MoneyLineSums(s.Money);
  s.LineSums.push_back({{"Price"}, {}});
  s.LineSums.push_back({{"Cost", "Disc_a_2"}, {}});
  s.HeaderRule = documents::DiscountAndExtraRule();
  return s;
}

ui::SpeedButton& barButton(ui::Form& f, const std::string& name, ui::BiStr caption) {
  auto* bar = f.findComponent("ToolBar");
  auto& b = f.add<ui::SpeedButton>(name, bar);
  // The hint is copied first because the next statement moves the caption's text away.
  b.Hint = caption;
  b.Caption = std::move(caption);
  return b;
}

}  // namespace

void SetPurchaseVoucherOpener(std::function<void(int Voucher_id)> opener) { voucherOpener() = std::move(opener); }
// A later registration under the same name replaces the earlier one. An empty function may be
// stored; RunAction treats it as not registered.
void SetPurchaseInvoiceAction(const std::string& name, TPurchaseInvoiceAction action) {
  actions()[name] = std::move(action);
}

// Runs in a fixed order: messages first, then header and grid, then the rules bound to them, and
// last the handlers that wrap those already in place.
TPurchaseInvoice::TPurchaseInvoice() : TDocumentScreen(PurchaseInvoiceDecl()) {
  // An entry's number is its identity, used by the declaration and by calls such as Fx.GetItem(1);
  // the order of the rows is free and gaps are allowed. The @ marks the place for the document or
  // record named in the message.
  Fx.SetItems({
      {1, "السند المحدد غير موجود.", "Specified voucher not found."},
      {2, "تاريخ السند غير صحيح.", "Incorrect voucher date."},
      {3, "رقم المورد غير صحيح.", "Incorrect vendor number."},
      {4, "التعامل مع هذا المورد غير متاح.", "The specified vendor is suspended."},
      {5, "نسبة الخصم أو مبلغ الخصم غير صحيح.", "Invalid discount amount or percentage."},
      {6, "التكلفة الإضافية غير صحيحة.", "Invalid extra cost value."},
      {7, "لايمكن إضافة صنف مجمع.", "Can't add an assembled Item."},
      {8, "رقم الشحنة أو تاريخ إنتهاء الصلاحية غير صحيح.", "Either batch number or expire date incorrect."},
      {9, "وحدة القياس غير صحيحة.", "Incorrect measurement unit."},
      {10, "الكمية غير صحيحة.", "Invalid quantity value."},
      {11, "سعر التكلفة غير صحيح.", "Incorrect cost."},
      {12, "تم إرجاع كمية من هذا الصنف ولايمكن إلغاؤه أو تعديله.",
       "Can't edit or delete this record because some of item quantity has been rejected."},
      {15, "لايمكن إلغاء أو تعديل سند ملغي.",
       "Editing or deleteing is not allowed because this transaction is already deleted."},
      {16, "تم سداد أو إرجاع أصناف لهذا السند ولايمكن الإلغاء أو التعديل.",
       "Some payments or some items has been rejected. Can't delete or edit."},
      {17, "سيتم إلغاء السند رقم (@).", "Attempt to delete transaction number (@)."},
      {18, "لايمكن إلغاء أو تعديل سند مرحل للمحاسبة.",
       "Editing or deleteing is not allowed because this transaction is posted to Accounts."},
      {19, "من فضلك أدخل رقم المستودع.\r\n", "Please, Enter The Store No."},
      {20, "هل تريد حذف السجل الحالي :@ ؟", "do you want to delete current record :@ ?"},
      {111, "تحديد", "Go to"},
      {112, "رقم الفاتورة", "Invoice no."},
      {116, "لا يمكن تغيير رقم المستودع لفاتورة بها أصناف",
       "Changing stock no. is not allowed, the invoice has items related to it."},
      {122, "لا يمكن تعليق فاتورة بدون اسم مورد.", "Can't postponed invoice without vendor name."},
      {124, "الرقم الدفترى مكرر .", "Repeated book Id."},
      {125, "لا يمكن تغيير رقم المستودع لفاتورة بها أصناف.",
       "Changing stock no. is not allowed, the invoice has items related to it."},
      {126, "قيمة المسدد أكبر من قيمة الفاتورة.", "The amount greater than bill net cost."},
      {127, kMainCashShortA, kMainCashShortE},
      {135, "الرقم الدفترى", "Book ID"},
  });
  buildHeader();
  buildGrid();
  // The rules come after both build calls because they attach to controls and fields that must
  // already exist.
  bindHeaderRules();
  bindLineRules();
  wrapLineEvents();

  // The add button comes with the document screen; its handler is replaced so that AddInvoice can
  // refuse a new invoice while the current one has no lines.
  if (auto* add = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1"))) add->OnClick = [this] { AddInvoice(); };
  // The action is looked up by name at the click, so it can be registered before or after this
  // screen is created.
  barButton(*this, "btnExportOutlay", {"تصدير لسند صرف", "Export to outlay"}).OnClick = [this] {
    RunAction("ExportToStockOutVoucher");
  };
  barButton(*this, "btnExportTransfer", {"تصدير لسند تحويل", "Export to Transfer"}).OnClick = [this] {
    RunAction("ExportToTransferVoucher");
  };
  barButton(*this, "btnBarcode", {"طباعة باركود", "Barcode"}).OnClick = [this] { PrintBarcodes(); };
  AddGotoItem({"الرقم الدفترى", "Book ID"}, [this] { AskGotoBook(); });
  AddGotoItem({"فاتورة", "Invoice"}, [this] { AskGotoBill(); });

  // The handler already installed is kept and called first; assigning without it would switch off
  // the checks set up so far. The invoice's own check then has the last word on the edit.
  auto headerBeforeEdit = Header().BeforeEdit;
  Header().BeforeEdit = [this, headerBeforeEdit](db::Dataset& ds) {
    if (headerBeforeEdit) headerBeforeEdit(ds);
    checkHeaderEdit();
  };
  // A cancel shows the stored figures again (a refused save left the typed ones shown).
  auto headerAfterCancel = Header().AfterCancel;
  Header().AfterCancel = [this, headerAfterCancel](db::Dataset& ds) {
    if (headerAfterCancel) headerAfterCancel(ds);
    // The earlier handler may have closed the form or the dataset, and DocumentChanged reads both.
    if (!closed() && Header().Active()) DocumentChanged();
  };
  // With key preview the form receives keys ahead of the focused control, so the document keys
  // work from any field.
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
}

// Defined here, where the full db::Dataset type is included, because the unique_ptr lookup lists
// need it for their deletion.
TPurchaseInvoice::~TPurchaseInvoice() = default;

// Creates the controls and keeps pointers to those that are refreshed later. The combos are left
// without a list until OpenLookups fills and binds them.
void TPurchaseInvoice::buildHeader() {
  ui::Panel& p = HeaderPanel();
  AddHeaderEdit("edtBook_id", "book_id", {"الرقم الدفترى", "Book ID"}, 80);
  // The vendor's own invoice number is stored as a number (Trans_a.Vendor_Inv_ID), and the
  // vendor bill search finds it as one: a number with letters ("INV-7781") is refused with
  // the box's message, the typing kept for the user to mend.
  AddHeaderEdit("edtVendor_Inv_ID", "Vendor_Inv_ID", {"رقم فاتورة المورد", "Vendor Inv Id"}, 90).Filter =
      ui::KeyFilter::Digits;
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks"}, 200);
  add<ui::Label>("lblPayMethod", &p).Caption = ui::BiStr("طريقة الدفع", "Pay Method");
  // The name is the only link to OpenLookups, which finds the combo by it.
  add<ui::LookupCombo>("ComPayMethod", &p);
  add<ui::Label>("lblVendor_Code", &p).Caption = ui::BiStr("المورد", "Vendor ");
  // Two ways to a vendor: the first callback opens the choice, the second resolves a code that was
  // typed.
  edtVendor_Code_ = &AddPartyCodeEdit("xVendor_Code", [this] { PickVendor(); }, [this] { ResolveVendorCode(); });
  lblVendorName_ = &add<ui::Label>("lblVendor_name", &p);
  AddHeaderEdit("edtStore_id", "Store_id", {"رقم المستودع", "Store no."}, 60).Filter = ui::KeyFilter::Digits;
  add<ui::LookupCombo>("xStoreN", &p);
  add<ui::Label>("lblTotalCaption", &p).Caption = ui::BiStr("الإجمالي", "Total");
  lblTotal_ = &add<ui::Label>("lblTotal", &p);
  add<ui::Label>("lblTotalDisc1Caption", &p).Caption = ui::BiStr("الإجمالي بعد خصم 1", "Total After Disc1");
  lblTotalDisc1_ = &add<ui::Label>("lblTotalDisc1", &p);
  // Read-only, like the tax and the net further down: these are results, and typing over them
  // would break their agreement with the lines.
  AddHeaderEdit("edtItems_cost", "Items_cost", {"الإجمالي بعد خصم 2", "Total After Disc 2"}, 90).ReadOnly = true;
  AddHeaderEdit("edtDisc_a", "Disc_a", {"الخصم", "Disc. amount "}, 80);
  AddHeaderEdit("edtDisc_b", "Disc_b", {"الخصم %", "%"}, 60);
  AddHeaderEdit("edtExtra_cost", "Extra_cost", {"تكلفة إضافية", "Extra cost "}, 80);
  AddHeaderEdit("edtTaxAmount", "TaxAmount", {"الضريبة", "VAT"}, 80).ReadOnly = true;
  AddHeaderEdit("edtNet_cost", "Net_cost", {"صافي التكلفة", "Net Cost "}, 90).ReadOnly = true;
  // The filter limits the keys only. Whether the amount may be typed at all is decided by
  // showTotals after each change of the document.
  AddHeaderEdit("edtAmount", "Amount", {"المسدد", "Amount"}, 90).Filter = ui::KeyFilter::Number;
  add<ui::Label>("lblRemainderCaption", &p).Caption = ui::BiStr("المتبقي", "Remainder");
  lblRemainder_ = &add<ui::Label>("lblRemainder", &p);
  // Both voucher buttons get their visibility from DocumentChanged, since they make sense only for
  // an invoice with its own voucher.
  btnPrintVoucher_ = &add<ui::Button>("btnPrintVoucher", &p);
  btnPrintVoucher_->Caption = ui::BiStr("...", "...");
  btnPrintVoucher_->OnClick = [this] { PrintPaymentVoucher(); };
  btnEditVoucher_ = &add<ui::Button>("btnEditVoucher", &p);
  btnEditVoucher_->Caption = ui::BiStr("تعديل سند الصرف", "Edit outlay voucher");
  btnEditVoucher_->OnClick = [this] { EditPaymentVoucher(); };
  lblItemName_ = &add<ui::Label>("lblItemName", &p);
}

// Gives the combos their lists and ties them to header fields, then adds the calculated fields.
void TPurchaseInvoice::OpenLookups() {
  auto combo = [&](const char* name, std::unique_ptr<db::Dataset>& list, const char* nameE, const char* nameA,
                   const char* key, const char* field, const std::string& sql) {
    auto* c = dynamic_cast<ui::LookupCombo*>(findComponent(name));
    // A combo that is not on the form is skipped together with its query.
    if (!c) return;
    SetupLookupCombo(this, *c, list, nameE, nameA, key, field, sql);
    // Binding comes after the list is set up, so the header's value finds its entry at once.
    c->Link.bind(&Header(), field);
  };
  // Without a main module the store falls back to 0 in the statement instead of failing.
  const TUniMainModule* m = UniMainModule();
  // The store list offers the session's current store only.
  combo("xStoreN", stores_, "NameE", "NameA", "Store_id", "Store_id",
        "SELECT Store_id, Store_Name AS NameA, Store_NameE AS NameE FROM Stores WHERE Store_id = " +
            std::to_string(m ? m->CurStore_id : 0));
  // An invoice's payment method is named from Payment_methods (0 credit, 1 cash), as the
  // sales invoice, the unpaid and postponed lists and the prints name it; LPayMethod holds
  // the vouchers' pay modes (cash, cheque, card), another list.
  combo("ComPayMethod", payMethods_, "name_e", "name_a", "id", "Pay_Method_no",
        "SELECT id, name_a, name_e FROM Payment_methods WHERE id IN (0, 1) ORDER BY id");
  // Comes last, once both lookup lists have been set up.
  addCalcFields();
}

void TPurchaseInvoice::ListStatement(std::string& sql, db::Params& params) const {
  // Purchases and postponed purchases of every store by number.
  (void)params;
  const TUniMainModule* m = UniMainModule();
  // Deleted documents are hidden unless the setup explicitly asks for them; with no module or no
  // setup data they stay hidden.
  const bool showDeleted = m && m->SetupData && m->SetupData->Show_Del_Document;
  sql = std::string("SELECT * FROM Trans_a WHERE Trans_type IN (5, 10)") + (showDeleted ? "" : " AND Deleted = 0") +
        " ORDER BY Trans_ID";
}

// An empty string when there is no current line, so the caller can show it without a test of its
// own.
std::string TPurchaseInvoice::LineCaption() const {
  const db::Dataset& l = Lines();
  return l.Active() && !l.IsEmpty() ? l.FieldByName("ItemName").AsString() : std::string();
}

// Refreshes everything on screen that depends on the current document: the vendor, the totals and
// locks, and the two voucher buttons.
void TPurchaseInvoice::DocumentChanged() {
  showVendor(HeaderJustSaved());
  showTotals();
  const db::Dataset& h = Header();
  // While the header is being edited or inserted this is false, so a voucher cannot be opened from
  // unsaved figures.
  const bool browsing = h.Active() && h.State() == db::DatasetState::Browse && HasDocument();
  const db::Dataset& l = Lines();
  // Looks at the current line only: goods already gone out of it hide the buttons while the cursor
  // stands there.
  const bool lineReturned = l.Active() && !l.IsEmpty() && l.FieldByName("Qty_out").AsCurrency() > Currency{};
  // The tests run from cheap to costly, and HasNoOtherPayments is called only when all the others
  // have passed.
  const bool show = browsing && FieldInt(h.FieldByName("Voucher_id")) > 0 && !lineReturned && HasNoOtherPayments();
  btnEditVoucher_->Visible = show;
  btnPrintVoucher_->Visible = show;
}

void TPurchaseInvoice::showTotals() {
  // The labels exist only after buildHeader, so a call that comes earlier has to leave here.
  if (!lblTotal_ || !Header().Active()) return;
  const db::Dataset& h = Header();
  // What is still owed: the net the vendor is credited with, less what was paid.
  lblRemainder_->Caption = documents::MoneyText(FieldMoney(h.FieldByName("Net_cost")) - FieldMoney(h.FieldByName("Amount")));
  // Sums count only when Any is set; an invoice without lines shows zero instead of leftover
  // figures.
  const TLineTotals& t = LineTotals();
  const std::string total = documents::MoneyText(t.Any ? Currency::fromDouble(t.Sums[kPurchaseGross]) : Currency{});
  const std::string disc =
      documents::MoneyText(t.Any ? Currency::fromDouble(t.Sums[kPurchaseAfterFirstDiscount]) : Currency{});
  // Once the invoice has lines its store, date, numbers and vendor stay; the amount paid
  // is typed only against lines with a net to pay.
  for (const char* name : {"edtStore_id", "edtTrans_date", "edtBook_id", "edtVendor_Inv_ID", "xVendor_Code"})
    if (auto* e = dynamic_cast<ui::Edit*>(findComponent(name))) e->ReadOnly = t.Any;
  if (auto* e = dynamic_cast<ui::Edit*>(findComponent("edtAmount")))
    e->ReadOnly = !t.Any || h.FieldByName("Net_cost").AsCurrency() <= Currency{};
  lblTotal_->Caption = total;
  lblTotalDisc1_->Caption = disc;
}

// ---------------------------------------------------------------------------------------
// Buttons and menus

void TPurchaseInvoice::AddInvoice() {
  db::Dataset& h = Header();
  if (!h.Active()) return;
  // With an empty list there is no current invoice to test for lines, so the append goes ahead
  // directly.
  if (h.IsEmpty()) {
    h.Append();
    return;
  }
  // A new invoice is refused while one is still being inserted or the current one has no lines, so
  // repeated clicks do not pile up blank invoices.
  if (h.State() == db::DatasetState::Insert || !HasLines(CurrentKey())) return;
  h.Append();
}

void TPurchaseInvoice::EditPaymentVoucher() {
  // The conditions are tested again at the click, because a payment may have been added since the
  // button was last shown.
  if (!HasDocument() || !HasNoOtherPayments()) return;
  const int voucher = FieldInt(Header().FieldByName("Voucher_id"));
  if (voucher <= 0) return;
  // The opener is installed from outside through SetPurchaseVoucherOpener; until then the user is
  // told that the function is not registered.
  if (!voucherOpener()) {
    notRegistered("ShowVendorOutlay");
    return;
  }
  voucherOpener()(voucher);
}

void TPurchaseInvoice::PrintPaymentVoucher() {
  if (!HasDocument() || !HasNoOtherPayments()) return;
  const int voucher = FieldInt(Header().FieldByName("Voucher_id"));
  // An invoice without a voucher prints nothing and gives no message.
  if (voucher > 0) CallPrint("PrintOutlayReceipt", {voucher, 6});
}

void TPurchaseInvoice::PrintBarcodes() {
  if (!HasDocument()) return;
  // The print receives only a key, so pending changes must be saved first or the labels would show
  // old data. The header goes before the lines that belong to it.
  if (Header().IsEditing()) Header().Post();
  Lines().CheckBrowseMode();
  // Read after the saves, so that it is the key of the document as stored.
  const TDocumentKey k = CurrentKey();
  CallPrint("PrintVoucherBarcodes", {k.Trans_id, k.Trans_type});
}

// Deleted invoices and invoices without lines are passed over silently; only a missing action
// produces a message.
void TPurchaseInvoice::RunAction(const std::string& name) {
  if (!HasDocument() || IsDeleted() || !HasLines(CurrentKey())) return;
  auto it = actions().find(name);
  // The name must have an entry and the entry must hold a function, since calling an empty one
  // would throw.
  if (it == actions().end() || !it->second) {
    notRegistered(name);
    return;
  }
  it->second(CurrentKey());
}

// Finds an invoice by its book number through a query, then moves the screen to the full key of
// the first match.
void TPurchaseInvoice::AskGotoBook() {
  // Made before the question is asked. The answer comes later, and the lambdas work on the screen
  // handed to them instead of holding this.
  auto later = Later(*this);
  AskForFloat(
      [later](TUniFormAskFor& form, int result) {
        if (result != ui::mrOk) return;
        const std::string typed = form.Text();
        later([typed](TDocumentScreen& s) {
          auto& f = static_cast<TPurchaseInvoice&>(s);
          Tx11AdoConnection* conn = SessionConn();
          // The typed text is parsed as money rather than taken as a float, so decimals stay
          // exact. Text that does not parse leaves the result empty and ends in the not-found
          // message.
          const auto book = Currency::parse(typed);
          db::QueryResult r;
          if (conn && conn->Db() && book)
            r = conn->Db()->query("SELECT Store_id, Trans_type, Trans_ID FROM Trans_a WHERE Trans_type IN (5, 10) AND "
                                  "book_id = ? ORDER BY Trans_ID",
                                  {*book});
          // The tests stop at the first that applies, so rows[0] is touched only when a row
          // exists. When several invoices share a book number, the lowest document number wins.
          if (!r || r.empty() ||
              !f.GotoKey({static_cast<int>(r.rows[0][0].AsInteger()), static_cast<int>(r.rows[0][1].AsInteger()),
                          static_cast<int>(r.rows[0][2].AsInteger())}))
            ShowErrorMsg(&f, f.Fx.GetItem(1));
        });
      },
      Fx.GetItem(111), Fx.GetItem(135), 1, 1, 1.7976931348623157e308);
}

// Lets the user choose from the vendor's bills and moves the list to the chosen number.
void TPurchaseInvoice::AskGotoBill() {
  auto later = Later(*this);
  // With no current invoice the vendor is -1, which goes into the search condition as
  // Vendor_id=-1.
  const int vendor = Header().Active() && !Header().IsEmpty() ? FieldInt(Header().FieldByName("Vendor_id")) : -1;
  ShowSearchVendorInvoice(
      [later](TSelectVendorInvoice& search, int result) {
        if (result != ui::mrOk || search.SelTrans_id <= 0) return;
        // The number is copied out because the search form is not available to the step that runs
        // later.
        const int id = search.SelTrans_id;
        later([id](TDocumentScreen& f) {
          // Locate searches the rows this screen has loaded, so a deleted invoice that the list
          // hides is reported as not found.
          if (!f.Header().Active() || !f.Header().Locate("Trans_ID", db::Value(id)))
            ShowErrorMsg(&f, f.Fx.GetItem(1));
        });
      },
      "Vendor_id=" + std::to_string(vendor));
}

// The screen is registered under the same key the declaration gives as ScreenKey; the two must
// stay equal.
void RegisterPurchaseInvoice() {
  RegisterProc("PurchaseInvoice", [] { ShowDocumentScreen<TPurchaseInvoice>(false); });
  RegisterScreen("TPurchaseInvoice", "Purchases invoice", "فاتورة مشتريات");
}
