// The sales return screen: declaration, messages, controls, the invoice it returns against,
// the line picker, the fill from the whole invoice, and its registration.
#include "sales/SalesReject.h"

#include <string>

#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/dialogs/InvoicePickers.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/documents/SourcePicks.h"
#include "frame/documents/SourceReturns.h"
#include "frame/security/Registries.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "sales/SalesRejectData.h"

using namespace salesreject;

namespace {

// Describes the return to the document frame. What returns have in common comes from
// ReturnDeclShape; the rest is set here.
TDocumentDecl SalesRejectDecl() {
  TDocumentDecl s;
  s.FormName = "SalesReject";
  s.Caption = {"  مرتجع مبيعات", "  Returned sales"};
  s.ScreenKey = "Sales_Reject";
  s.Type = 8;
  s.Party = {"Cust_id", "Customers", "Cust_id", "Cust_Code", "Cust_name", "Cust_name", -1,
             {"رقم العميل", "Customer no."}, {"اسم العميل", "Customer name"}};
  // Runs before BadDate and PrintName are set, so the values given below hold whatever the shared
  // shape puts there.
  documents::ReturnDeclShape(s);
  s.Messages.BadDate = 6;
  s.PrintName = "PrintRep450";
  return s;
}

// Gives null when there is no session module or no setup data, so a caller has to test the result
// before reading a setting.
const TAppSetupDataRec* setup() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData.get() : nullptr;
}

}  // namespace

TSalesReject::TSalesReject() : TDocumentScreen(SalesRejectDecl()) {
  Fx.SetItems({
      {1, "السند المحدد غير موجود.", "Specified voucher not found."},
      {2, "تعذر قراءة بيانات الصنف من فاتورة المبيعات.", "Failed to retreive item information from sales invoice."},
      {5, "رقم فاتورة المبيعات غير صحيح.", "Incorrect sales invoice number."},
      {6, "تاريخ السند غير صحيح.", "Incorrect voucher date."},
      {7, "التكلفة الإضافية غير صحيحة.", "Invalid extra cost value."},
      {8, "الكمية غير صحيحة.", "Invalid quantity value."},
      {9, "الكمية المرتجعة أكبر من الكمية المباعة.", "Returned quantity greater than selled quantity."},
      {12, "لايمكن إلغاء أو تعديل سند ملغي.",
       "Editing or deleteing is not allowed because this transaction is already deleted."},
      {13, "سيتم إلغاء السند رقم (@).", "Attempt to delete transaction number (@)."},
      {17, "لايمكن إلغاء أو تعديل سند مرحل للمحاسبة.",
       "Editing or deleteing is not allowed because this transaction is posted to Accounts."},
      {19, "من فضلك أدخل رقم المستودع.", "Please, Enter the Store No."},
      {112, "رقم المرتجع", "Reject no."},
      {113, "رقم العميل", "Customer no."},
      {114, "اسم العميل", "Customer name"},
      {120, "الكمية المجانية أكبر من الكمية المجانية بالفاتورة", "The Bonus Quantity greater than Bill bonus quantity"},
      {121, "الكمية أكبر من كمية الفاتورة", "The Quantity Is greater than Bil bill quantity "},
      {122, "قيمة المرتجع تختلف عن قيمة الفاتورة الأصلية بمقدار (@1) . يجب عمل تسوية لها ",
       "The rejected bill cost differ from the orignal bill cost with (@1) . You should make adjustment to it "},
  });
  buildHeader();
  buildGrid();
  OnHeaderField("Sales_Trans_ID", [this](db::Field& f) {
    // setInvoice writes this same field. Without this test its write would come back here, look
    // the invoice up again and call setInvoice once more.
    if (settingInvoice_) return;
    // An emptied box and a typed 0 both mean no invoice.
    if (f.IsNull() || f.AsInteger() == 0)
      ClearInvoice();
    else
      CheckTypedInvoice(static_cast<int>(f.AsInteger()));
  });
  // A new line is chosen from the invoice's lines at once, except while the fill makes them.
  auto afterInsert = Lines().AfterInsert;
  Lines().AfterInsert = [this, afterInsert](db::Dataset& ds) {
    if (afterInsert) afterInsert(ds);
    // The fill appends a line for each sold row and copies the row itself; the picker would open
    // for each of them.
    if (!filling_) DoSelectRecord();
  };
  // Lines whose date the header's save rewrote are read again, so that a later change of
  // one takes back what is stored.
  auto afterPost = Header().AfterPost;
  Header().AfterPost = [this, afterPost](db::Dataset& ds) {
    if (afterPost) afterPost(ds);
    if (!linesMoved_) return;
    // Cleared before the lines are read, so one header save leads to at most one re-read.
    linesMoved_ = false;
    // A line still being edited is left alone, since a re-read would lose what was typed.
    if (Lines().Active() && !Lines().IsEditing()) Lines().Requery();
  };
  if (auto* add = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1"))) add->OnClick = [this] { AddReturn(); };
  auto& fill = add<ui::SpeedButton>("btnFill", &LineBar());
  fill.Caption = ui::BiStr("تعبئة", "Fill");
  fill.Hint = fill.Caption;
  fill.OnClick = [this] { FillRejectedBill(); };
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
}

TSalesReject::~TSalesReject() = default;

void TSalesReject::buildHeader() {
  ui::Panel& p = HeaderPanel();
  add<ui::Label>("lblStoreCaption", &p).Caption = ui::BiStr("المستودع", "Store");
  lblStore_ = &add<ui::Label>("lblStore", &p);
  edtInvoice_ = &documents::AddSourceEdit(*this, "xSerial_id", "Sales_Trans_ID", [this] { GetCustInvoiceData(); });
  // Space opens the invoice picker from the number box. Marking the key as handled keeps the blank
  // out of the number.
  edtInvoice_->Keys = {" "};
  edtInvoice_->OnKeyDown = [this](ui::KeyEvent& k) {
    if (k.key != " ") return;
    k.handled = true;
    GetCustInvoiceData();
  };
  add<ui::Label>("lblCustCaption", &p).Caption = ui::BiStr("العميل", "Customer");
  lblCust_ = &add<ui::Label>("lblCust", &p);
  documents::AddReturnTotals(*this).MaxLength = 14;
  documents::AddReturnCharges(*this);
}

void TSalesReject::buildGrid() {
  ui::DBGrid& g = Grid();
  const bool ar = SessionIsRTL();
  // What identifies the sold line is read-only, as it comes from the invoice. Only Qty, Bonus_Qty
  // and Price can be typed; Gross is shown but not entered.
  g.addColumn("Item_id", ui::BiStr("رقم الصنف", "Item no."), 90).ReadOnly = true;
  g.addColumn(ar ? "ItemNameA" : "ItemNameE", ui::BiStr("اسم الصنف", "Item name"), 200).ReadOnly = true;
  // A returned line goes back into the batch it was sold from.
  g.addColumn("Batch_id", ui::BiStr("التشغيلة", "batch"), 70).ReadOnly = true;
  g.addColumn("Exp_datestr", ui::BiStr("تاريخ الصلاحية", "Expire date"), 90).ReadOnly = true;
  g.addColumn(ar ? "UnitNameA" : "UnitNameE", ui::BiStr("الوحدة", "Unit"), 70).ReadOnly = true;
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60).Filter = ui::KeyFilter::Number;
  g.addColumn("Bonus_Qty", ui::BiStr("مجاني", "Bonus"), 60).Filter = ui::KeyFilter::Number;
  g.addColumn("Price", ui::BiStr("السعر", "Price"), 70).Filter = ui::KeyFilter::Number;
  g.addColumn("Gross", ui::BiStr("الإجمالي", "Total"), 80).ReadOnly = true;
  // Lines of a cancelled return are grey.
  g.RowColorField = "Deleted";
  g.RowColors = {{"1", "#c0c0c0"}};
  // Space on the number and on the name does the same. The name column is the one for the
  // session's language, so its field must be chosen as it was when the column was added.
  SetLinePicker("Item_id", [this] { SpaceOnItem(); });
  SetLinePicker(ar ? "ItemNameA" : "ItemNameE", [this] { SpaceOnItem(); });
  auto& hint = add<ui::Label>("lblSpaceHint");
  hint.Caption = ui::BiStr("اضغط المسافة لاختيار الأصناف المرتجعة", "Press space to select rejected items");
}

void TSalesReject::OpenLookups() {
  const TAppSetupDataRec* s = setup();
  // The batch columns go only when the setup is there and says expiry dates are not used; without
  // setup data they stay.
  if (s && !s->UseExpireDate) {
    Grid().removeColumn("Batch_id");
    Grid().removeColumn("Exp_datestr");
  }
  // Gross serves as the sign that the display fields were already added, so opening the lookups
  // again does not add them twice.
  if (Lines().FindField("Gross")) return;
  AddLineNames(Lines());
}

void TSalesReject::HeaderDefaults(db::Dataset& h) {
  // The store and the customer come with the invoice.
  h.FieldByName("Store_id").setAsInteger(0);
  // -1 stands for no customer and 0 for no store or invoice, the same values setInvoice is given
  // when an invoice is cleared or not found.
  h.FieldByName("Cust_id").setAsInteger(-1);
  h.FieldByName("Vendor_id").setAsInteger(-1);
  for (const char* f : {"Sales_Store_id", "Sales_Trans_ID"}) h.FieldByName(f).setAsInteger(0);
  // The same source type that setInvoice writes, so a new header already holds it before an
  // invoice is chosen.
  h.FieldByName("Sales_Trans_type").setAsInteger(7);
  for (const char* f : {"Items_cost", "Extra_cost", "Own_Extra_cost", "Net_cost"}) h.FieldByName(f).setAsInteger(0);
}

// ---------------------------------------------------------------------------------------
// The invoice

bool TSalesReject::invoiceFixed() const { return documents::SourceFixed(*this); }

// The one place that ties the return to an invoice: number, customer, both store fields and source
// type are written together, so the header cannot hold one invoice's number with another's
// customer. settingInvoice_ goes along to TieSource to keep the field's own handler quiet during
// the writes.
void TSalesReject::setInvoice(int N, int Store_id, int Cust_id) {
  documents::TieSource(Header(), settingInvoice_, [&](db::Dataset& h) {
    // When the number was typed it is already in the field and is not written again. The null test
    // is needed because a null number can read as 0, and clearing must then still store a real 0.
    if (h.FieldByName("Sales_Trans_ID").AsInteger() != N || h.FieldByName("Sales_Trans_ID").IsNull())
      h.FieldByName("Sales_Trans_ID").setAsInteger(N);
    h.FieldByName("Cust_id").setAsInteger(Cust_id);
    h.FieldByName("Store_id").setAsInteger(Store_id);
    h.FieldByName("Sales_Store_id").setAsInteger(Store_id);
    h.FieldByName("Sales_Trans_type").setAsInteger(7);
  });
  // The captions of the customer and the store are drawn from the fields just written, so they are
  // refreshed last.
  DocumentChanged();
}

// Serves typed and picked numbers alike. An invoice that is not found keeps its number in the box
// but gets store 0 and customer -1, so nothing of the former invoice is left behind.
void TSalesReject::CheckTypedInvoice(int N) {
  if (invoiceFixed()) return;
  const TOpenInvoice inv = FindOpenInvoice(N);
  if (inv.Found)
    setInvoice(N, inv.Store_id, inv.Cust_id);
  else
    setInvoice(N, 0, -1);
}

void TSalesReject::ClearInvoice() {
  if (invoiceFixed()) return;
  setInvoice(0, 0, -1);
}

void TSalesReject::GetCustInvoiceData() {
  // Once the invoice is fixed the picker does not open at all. CheckTypedInvoice tests this again,
  // because the answer comes back after the dialog and the return may have changed by then.
  if (invoiceFixed()) return;
  auto later = Later(*this);
  SelectCustInvoice(
      [later](TUniFormCustInvoice& picker, int result) {
        documents::SourcePicked(later, result == ui::mrOk, picker.SelTrans_id, &TSalesReject::CheckTypedInvoice);
      },
      "");
}

// ---------------------------------------------------------------------------------------
// Lines

bool TSalesReject::linesOpen() const { return documents::ReturnLinesOpen(*this); }

void TSalesReject::DoSelectRecord() {
  if (!documents::SourceLineWanted(*this)) return;
  const db::Dataset& h = Header();
  auto later = Later(*this);
  // Offers the lines of the tied invoice, found by its store and number in the header. The chosen
  // row's id goes on to LoadSoldLine, which reads the line itself.
  SalesSelectItem(
      [later](TSalesSelectItem& picker, int result) {
        documents::SourceLinePicked(later, result == ui::mrOk, picker.SelRow_id, &TSalesReject::LoadSoldLine);
      },
      FieldInt(h.FieldByName("Sales_Store_id")), FieldInt(h.FieldByName("Sales_Trans_ID")), false);
}

void TSalesReject::SpaceOnItem() {
  db::Dataset& l = Lines();
  // A line not yet saved may still get its sold line from the picker.
  if (l.State() == db::DatasetState::Insert) {
    DoSelectRecord();
    return;
  }
  if (!linesOpen() || l.IsEmpty()) return;
  // A stored line: its sold line stays; the quantities are typed from the third column on.
  if (Grid().Columns.size() > 2) Grid().SelectedField = Grid().Columns[2].FieldName;
  if (!l.IsEditing()) l.Edit();
}

void TSalesReject::LoadSoldLine(int Row_id) {
  db::Dataset& l = Lines();
  // Asked again because the choice arrives after the dialog has closed.
  if (!linesOpen()) return;
  const db::Dataset& h = Header();
  const auto r = ReadSoldLines(FieldInt(h.FieldByName("Sales_Store_id")), FieldInt(h.FieldByName("Sales_Trans_ID")), Row_id);
  // The message is shown rather than raised, so the line stays as it was and another can be
  // picked.
  if (r.empty()) {
    ShowErrorMsg(this, Fx.GetItem(2));
    return;
  }
  // The dataset must be in edit or insert state before the sold line's fields are copied into it.
  if (!l.IsEditing()) l.Edit();
  CopySoldLine(l, r.rows[0]);
}

void TSalesReject::FillRejectedBill() {
  db::Dataset& h = Header();
  if (!h.Active() || IsDeleted() || IsPosted()) return;
  // The order counts: a pending line is settled first, then the header is saved, because the
  // filled lines need a stored document to belong to. HasDocument then confirms there is one.
  Lines().CheckBrowseMode();
  if (h.IsEditing()) h.Post();
  if (!HasDocument()) return;
  const int store = FieldInt(h.FieldByName("Sales_Store_id")), invoice = FieldInt(h.FieldByName("Sales_Trans_ID"));
  // Row 0 asks for all lines of the invoice, where LoadSoldLine asks for one by its id.
  const auto sold = ReadSoldLines(store, invoice, 0);
  if (sold.empty()) ShowErrorMsg(this, Fx.GetItem(2));
  // One unit of work: a line a check refuses ends the event and no line of the fill stays.
  filling_ = true;
  try {
    for (const auto& row : sold.rows) {
      Lines().Append();
      CopySoldLine(Lines(), row);
      // Each line is posted on its own, so it passes the same checks and updates the same totals
      // as a line entered by hand.
      Lines().Post();
    }
  } catch (...) {
    // Lowered on failure as well, or new lines would no longer open the picker; the error then
    // goes on to the caller.
    filling_ = false;
    throw;
  }
  filling_ = false;
  const TInvoiceTotals inv = ReadInvoiceTotals(store, invoice);
  // Read after the loop, when the posted lines have been counted into the header's net.
  const Currency net = FieldMoney(h.FieldByName("Net_cost"));
  // The whole invoice returned credits its extra cost with it: a difference is told only
  // where there is one.
  if (net > inv.Net_cost || (inv.Extra_cost > Currency{} && net != inv.Net_cost)) {
    const Currency diff = net > inv.Net_cost ? net - inv.Net_cost : inv.Net_cost - net;
    // Information once the filled lines are kept: the event goes on and commits.
    ui::ShowMessage(ui::MsgKind::Info, ReplaceStr(Fx.GetItem(122), "@1", diff.toFixed(2), rfReplaceAll));
  }
}

void TSalesReject::AddReturn() {
  db::Dataset& h = Header();
  if (!h.Active()) return;
  // An empty screen that is not already adding starts a return at once.
  if (h.IsEmpty() && h.State() != db::DatasetState::Insert) {
    h.Append();
    return;
  }
  // A return still being entered, or saved without lines, has to be finished before another one is
  // started, so the button does nothing then.
  if (h.State() == db::DatasetState::Insert || !HasDocument() || !HasLines(CurrentKey())) return;
  h.Append();
}

std::string TSalesReject::LineCaption() const {
  const db::Dataset& l = Lines();
  // Names the current line in the session's language, or gives an empty text when there is none.
  return l.Active() && !l.IsEmpty() ? LangText(l.FieldByName("ItemNameA").AsString(), l.FieldByName("ItemNameE").AsString())
                                    : std::string();
}

void TSalesReject::DocumentChanged() {
  const db::Dataset& h = Header();
  // Nothing can be shown until buildHeader has made the labels and the header is open.
  if (!lblCust_ || !h.Active()) return;
  std::string cust, store;
  // A new return has no stored row yet but is being edited, so its captions follow the invoice as
  // soon as it is chosen. With neither, both captions are blanked.
  if (!h.IsEmpty() || h.IsEditing()) {
    cust = CustomerCaption(FieldInt(h.FieldByName("Cust_id")));
    store = StoreCaption(FieldInt(h.FieldByName("Store_id")));
  }
  lblCust_->Caption = cust;
  lblStore_->Caption = store;
  // The invoice is chosen only while the return has no lines.
  documents::LockSourceEdit(*this, edtInvoice_);
}

// The names given here must stay the same as FormName and ScreenKey in SalesRejectDecl.
void RegisterSalesReject() {
  RegisterProc("SalesReject", [] { ShowDocumentScreen<TSalesReject>(true); });
  RegisterScreen("Sales_Reject", "Returned sales", "مرتجع مبيعات");
}
