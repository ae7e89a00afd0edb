// The point-of-sale return screen: its declaration, messages, controls, opening, the choice
// of the sold invoice and of the sold lines, and its registration. The checks and postings
// are in PosRejectPostings.cpp.
#include "pos/PosReject.h"

#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/InvoicePickers.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/documents/LineNames.h"
#include "frame/documents/SourceReturns.h"
#include "frame/security/Permissions.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "pos/PosInvoice.h"
#include "pos/PosInvoiceSearch.h"
#include "pos/PosRejectPrint.h"

namespace {

// Sales and returns share the two tables; type 8 is what sets a return apart from a sale, type 7.
// The message numbers below index the texts the constructor puts into Fx, so a number changed in
// one place must change in the other.
TDocumentDecl PosRejectDecl() {
  TDocumentDecl s;
  s.FormName = "POSReject";
  s.Caption = {"  مرتجع مبيعات نقاط البيع", "  Returned POS"};
  s.ScreenKey = "Sales_POS_Reject";
  s.Opener = TDocumentOpener::SingleWindow;
  s.HeaderTable = "Trans_pos_a";
  s.LineTable = "Trans_pos_b";
  s.Type = 8;
  s.Store = TDocumentStoreRule::Typed;
  s.Locks.Posted = true;
  // The lines' ledger months follow the return's date.
  s.Locks.DateFixedOnceLines = true;
  s.Messages.NotFound = 1;
  s.Messages.AlreadyDeleted = 12;
  s.Messages.Posted = 17;
  s.Messages.ConfirmDelete = 13;
  s.Messages.GotoPrompt = 112;
  s.Messages.BadDate = 6;
  // The discount fields are left undeclared because the discount of a return is worked out from
  // its sold invoice in writeCredit.
  s.DiscAField.clear();
  s.DiscBField.clear();
  s.OpenWhenEmpty = true;
  s.PrintName = "PrintRep451";
  s.HeaderRule = documents::ExtraOnlyRule();
  return s;
}

// Answers 0 without a session or setup data, which ShowPOSReject takes as no terminal and does not
// open the screen.
int terminal() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData->POSNo : 0;
}

// May be null, so callers here test it: without a connection names stay blank, no sold invoice is
// found and no sold line is taken.
db::Connection* sessionDb() {
  Tx11AdoConnection* conn = SessionConn();
  return conn ? conn->Db() : nullptr;
}

}  // namespace

// The controls are built before the handlers are attached, since the buttons are looked up by
// name; a button that is not found is skipped.
TPOSReject::TPOSReject() : TDocumentScreen(PosRejectDecl()) {
  Fx.SetItems({
      {1, "رقم السند المحدد غير موجود.", "Specified voucher not found."},
      {2, "لم يمكن استعادة بيانات الصنف من فاتورة المبيعات!.", "Failed to retreive item information from sales invoice."},
      {3, "مرتجع مبيعات", "Rejected items"},
      {4, "رقم فاتورة البيع", "Sales invoice no."},
      {5, "رقم فاتورة المبيعات غير صحيح.", "Incorrect sales invoice number."},
      {6, "تاريخ السند غير صحيح.", "Incorrect voucher date."},
      {7, "التكلفة الإضافية غير صحيحة.", "Invalid extra cost value."},
      {8, "الكمية غير صحيحة.", "Invalid quantity value."},
      {9, "الكمية المرتجعة أكبر من الكمية المباعة.", "Returned quantity greater than selled quantity."},
      {10, "سند محدد", "Specific voucher"},
      {11, "رقم السند", "Voucher no."},
      {12, "لايمكن إلغاء أو تعديل سند ملغي.",
       "Editing or deleteing is not allowed because this transaction is already deleted."},
      {13, "سيتم إلغاء سند رقم (@).", "Attempt to delete transaction number (@)."},
      {14, "لايمكن الآستمرار لأنه تم إلغاء هذه الفاتورة.", "The specified invoice is deleted. Can't continue."},
      {17, "لايمكن إلغاء أو تعديل سند مرحل للمحاسبة.",
       "Editing or deleteing is not allowed because this transaction is posted to Accounts."},
      {19, "من فضلك أدخل رقم المستودع.", "Please, Enter the Store No."},
      {20, "الصنف: اختر الصنف المرتجع من أصناف فاتورة البيع (اضغط المسافة في السطر).",
       "Item: choose the returned item from the sales invoice's items (press Space in the line)."},
      {21, "من فضلك أدخل رقم فاتورة البيع أولاً.", "Please, enter the sales invoice number first."},
      {111, "تحديد", "Go to"},
      {112, "رقم المرتجع", "Reject no."},
      {113, "رقم العميل", "Customer no."},
      {114, "اسم العميل", "Customer name"},
      {115, "تاريخ المرتجع", "Reject date"},
      {127, "سيصبح رصيد الصندوق مكشوفا.لا يمكن الاستمرار.",
       "Cash becomes negative amount. Can't continue this process."},
  });
  buildControls();
  // SetSoldInvoice writes this same field. It raises typing_ meanwhile, or its write would start
  // the lookup by number again and could replace a chosen store and terminal with those of another
  // sale of that number.
  OnHeaderField("Rej_Trans_id", [this](db::Field& f) {
    if (!typing_) SetSoldInvoiceFromNumber(FieldInt(f));
  });
  // A typed number that names no sale (or a deleted one) is refused in words before it is
  // taken: the box keeps it to be mended and the return keeps the sale it had.
  OnHeaderTyped("Rej_Trans_id", [this](const std::string& typed) {
    // Skipped once the return has lines, as the sale can't change then. A number of 0 or less
    // passes here, because soldInvoiceOf returns before its query; CheckHeader refuses it at the
    // save.
    if (!soldLocked()) soldInvoiceOf(static_cast<int>(StrToIntDef0(typed)), true);
  });
  // The net follows the return's own extra cost as it is typed, by the same writer as a save.
  OnHeaderField("Own_Extra_cost", [this](db::Field&) {
    // writeCredit raises writing_ while it stores the money fields, so its own writes don't start
    // it again.
    if (!writing_) writeCredit(Header());
  });
  if (auto* b = dynamic_cast<ui::Button*>(findComponent("btnAdd_db2"))) b->OnClick = [this] { AddReturnLine(); };
  // A new line is one of the sold lines: the picker opens as it starts (F4, the button,
  // Enter past the last cell), and Space opens it again from whichever cell the keyboard
  // is in while the line has none.
  auto afterInsert = Lines().AfterInsert;
  // The handler that was there before runs first, so the new line has had its usual start when the
  // picker opens.
  Lines().AfterInsert = [this, afterInsert](db::Dataset& ds) {
    if (afterInsert) afterInsert(ds);
    PickSoldLine();
  };
  for (const char* field : {"Item_id", "ItemName", "Qty"}) SetLinePicker(field, [this] { SpaceInLine(); });
  if (auto* b = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1"))) {
    b->OnClick = [this] {
      // Only from a return that has lines: an empty one is the new return already.
      if (HasDocument() && HasLines(CurrentKey())) StartReturn();
    };
  }
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
}

TPOSReject::~TPOSReject() = default;

// Control names matter beyond this method: xRejInv is looked up by name to place the focus when a
// sold-invoice number is refused or missing.
void TPOSReject::buildControls() {
  ui::Panel& p = HeaderPanel();
  // Read-only because the store is that of the sold invoice, written by SetSoldInvoice.
  AddHeaderEdit("xStore_id", "Store_id", {"المستودع", "Store"}, 60).ReadOnly = true;
  auto& sold = AddHeaderEdit("xRejInv", "Rej_Trans_id", {"رقم فاتورة البيع", "Sales invoice no."}, 90);
  sold.Filter = ui::KeyFilter::Number;
  auto& pick = add<ui::Button>("btnSelectInvoice", &p);
  pick.Caption = ui::BiStr("...", "...");
  pick.OnClick = [this] { ChooseSoldInvoice(); };
  AddHeaderEdit("xItems_cost", "Items_cost", {"الإجمالي", "Total"}, 90).ReadOnly = true;
  AddHeaderEdit("xExtra_cost", "Own_Extra_cost", {"مصاريف إضافية", "Extra cost"}, 80).Filter = ui::KeyFilter::Number;
  documents::AddReturnCharges(*this, "x");
  AddHeaderEdit("xNet_cost", "Net_cost", {"الصافي", "Net"}, 90).ReadOnly = true;
  // What leaves the box: a sale not paid in full takes its due off the credit first.
  AddHeaderEdit("xRefund", "Amount_Cash", {"يُرد نقداً", "Cash back"}, 90).ReadOnly = true;
  AddHeaderEdit("xRemarks", "Remarks", {"ملاحظات", "Remarks"}, 200);
  // Below the header, as on the other returns: in the header's grid it would stand as a
  // value beside the remarks and be cut to their column.
  add<ui::Label>("lblHint").Caption =
      ui::BiStr("اضغط مسافة لاختيار الأصناف المرتجعة", "Press space to select rejected items");
  // The names and the line total are calculated for display and not stored with the line.
  Lines().AddCalcField("ItemName", db::FieldType::Text, 100);
  Lines().AddCalcField("UnitName", db::FieldType::Text, 30);
  Lines().AddCalcField("Gross", db::FieldType::Currency);
  // Runs for each line shown. Gross is quantity times price, so 3 at 2.50 shows 7.50; the price
  // already has the sold line's own discount taken off by TakeSoldLine.
  Lines().OnCalcFields = [](db::Dataset& l) {
    const Currency q = FieldMoney(l.FieldByName("Qty"));
    const Currency pr = FieldMoney(l.FieldByName("Price"));
    l.FieldByName("Gross").setAsCurrency(q.mul(pr));
    // Named as the till names them.
    const bool ar = SessionIsRTL();
    db::Connection* c = sessionDb();
    const documents::TLineNames names = c ? documents::ShownLineNames(*c, l) : documents::TLineNames{};
    l.FieldByName("ItemName").setAsString(ar ? names.ItemA : names.ItemE);
    l.FieldByName("UnitName").setAsString(ar ? names.UnitA : names.UnitE);
  };
  // Quantity is the one column open to typing. The others are copied or derived from the sold
  // line, and changing them by hand would part the return from what was sold.
  ui::DBGrid& g = Grid();
  g.addColumn("Item_id", ui::BiStr("رقم الصنف", "Item code"), 120).ReadOnly = true;
  g.addColumn("ItemName", ui::BiStr("اسم الصنف", "Item name"), 200).ReadOnly = true;
  g.addColumn("Batch_id", ui::BiStr("الشحنة", "Batch"), 70).ReadOnly = true;
  g.addColumn("Exp_date", ui::BiStr("تاريخ الصلاحية", "Exp. date"), 90).ReadOnly = true;
  g.addColumn("UnitName", ui::BiStr("الوحدة", "Unit"), 70).ReadOnly = true;
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60).Filter = ui::KeyFilter::Number;
  g.addColumn("Price", ui::BiStr("السعر", "Price"), 70).ReadOnly = true;
  g.addColumn("Gross", ui::BiStr("الإجمالي", "Total"), 80).ReadOnly = true;
}

// Batch and expiry columns stay only where the setup uses expiry dates. The line still carries
// both values when the columns are gone, since posting puts the goods back into that batch.
void TPOSReject::OpenLookups() {
  const TUniMainModule* m = UniMainModule();
  if (!(m && m->SetupData && m->SetupData->UseExpireDate)) {
    Grid().removeColumn("Batch_id");
    Grid().removeColumn("Exp_date");
  }
}

// Amounts and links start at zero rather than null. A zero V_Cash_Id means no refund voucher yet,
// and a zero Rej_Trans_id means no sold invoice, which CheckHeader refuses.
void TPOSReject::HeaderDefaults(db::Dataset& h) {
  // No store until the sold invoice is chosen.
  h.FieldByName("Store_id").setAsInteger(0);
  for (const char* f : {"Items_cost", "Disc_a", "Disc_b", "Extra_cost", "Own_Extra_cost", "Net_cost", "Amount_Cash",
                        "Amount_Credit", "AmountRejected"})
    h.FieldByName(f).setAsCurrency(Currency{});
  for (const char* f : {"V_Cash_Id", "V_Cash_Type", "V_Cash_POS", "Rej_Store_id", "Rej_Trans_id", "Rej_Cashier_id"})
    h.FieldByName(f).setAsInteger(0);
  h.FieldByName("Rej_Trans_type").setAsInteger(7);
  h.FieldByName("Cashier_id").setAsInteger(terminal());
}

// Return_id holds the row number of the sold line; 0 means none is picked yet, and CheckLine
// refuses to save such a line.
void TPOSReject::LineDefaults(db::Dataset& l) {
  l.FieldByName("Return_id").setAsInteger(0);
  l.FieldByName("Cashier_id").setValue(Header().FieldByName("Cashier_id").AsValue());
}

// Only remembers the sale; StartReturn applies it. The values stay, so a further return begun with
// the add button starts from the same sale until other arguments are set.
void TPOSReject::SetOpenArgs(int Trans_id, int Store_id, int Cashier_id) {
  soldId_ = Trans_id;
  soldStore_ = Store_id;
  soldCashier_ = Cashier_id;
}

// An unsaved header edit is dropped before the new row is appended. The sold invoice is set after
// Append, because HeaderDefaults would otherwise put zeros over it.
void TPOSReject::StartReturn() {
  db::Dataset& h = Header();
  if (!h.Active()) return;
  if (h.IsEditing()) h.Cancel();
  h.Append();
  if (soldId_ > 0) SetSoldInvoice(soldId_, soldStore_, soldCashier_);
}

// Lines name their sold line by row number alone and take store, number and terminal from the
// header. Changing the sale under saved lines would make those row numbers point into another
// invoice.
bool TPOSReject::soldLocked() const { return HasDocument() && HasLines(CurrentKey()); }

// Number, store and terminal together identify a sale, so they are written as one. The return's
// own store follows the sale's, as the goods go back where they were sold. Zeros clear the choice.
void TPOSReject::SetSoldInvoice(int Trans_id, int Store_id, int Cashier_id) {
  if (soldLocked()) return;
  db::Dataset& h = Header();
  if (!h.IsEditing()) h.Edit();
  typing_ = true;
  h.FieldByName("Rej_Trans_id").setAsInteger(Trans_id);
  typing_ = false;
  h.FieldByName("Rej_Trans_type").setAsInteger(7);
  h.FieldByName("Rej_Cashier_id").setAsInteger(Cashier_id);
  h.FieldByName("Rej_Store_id").setAsInteger(Store_id);
  h.FieldByName("Store_id").setAsInteger(Store_id);
}

// The same number can exist in several stores and terminals. Live sales sort first, then the
// lowest store and terminal: if number 15 is deleted in store 1 and live in store 2, the answer is
// store 2. With Refuse false, a missing or deleted sale simply gives {0, 0}.
std::pair<int, int> TPOSReject::soldInvoiceOf(int Trans_id, bool Refuse) {
  db::Connection* c = sessionDb();
  if (!c || Trans_id <= 0) return {0, 0};
  // A live invoice of that number first; a deleted one only to say so.
  const auto r = c->query(
      "SELECT Store_id, Cashier_id, Deleted FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = ? "
      "ORDER BY CASE WHEN Deleted <> 0 THEN 1 ELSE 0 END, Store_id, Cashier_id",
      {Trans_id});
  ReadOrFail(r, "Trans_pos_a sold invoice", this);
  // The first row is enough: live sales sort ahead, so a deleted first row means there is no live
  // one.
  const bool live = !r.empty() && r.rows[0][2].AsInteger() == 0;
  // Message 5 says the number is unknown, 14 that only a deleted sale has it.
  if (Refuse && !live) RaiseError(Fx.GetItem(r.empty() ? 5 : 14), this, findComponent("xRejInv"));
  if (!live) return {0, 0};
  return {static_cast<int>(r.rows[0][0].AsInteger()), static_cast<int>(r.rows[0][1].AsInteger())};
}

// When no live sale is found, zeros are written to the number, store and terminal, so the header
// never keeps a number with the store of an earlier choice.
void TPOSReject::SetSoldInvoiceFromNumber(int Trans_id) {
  if (soldLocked()) return;
  const auto [store, cashier] = soldInvoiceOf(Trans_id, false);
  SetSoldInvoice(store > 0 ? Trans_id : 0, store, cashier);
}

// The search answers through a callback, so nothing is written to the header before the user has
// chosen.
void TPOSReject::ChooseSoldInvoice() {
  if (soldLocked() || IsDeleted() || IsPosted()) return;
  auto later = Later(*this);
  ShowPOSInvoiceSearch([later](TSearchPOsSalesInvoiceForm& form, int result) {
    // Copied out of the search form first, so that the step passed to later works on plain
    // numbers.
    const int id = form.SelTrans_id, store = form.SelStore_id, cashier = form.SelCashier_id;
    later([&](TDocumentScreen& s) {
      auto& r = static_cast<TPOSReject&>(s);
      // Any other answer cancels a header edit in progress, including what was typed in it.
      if (result == ui::mrOk && id > 0) r.SetSoldInvoice(id, store, cashier);
      else if (r.Header().IsEditing()) r.Header().Cancel();
    });
  });
}

// A line already being inserted is reused, so pressing the button twice opens the picker again
// instead of adding a second empty line.
void TPOSReject::AddReturnLine() {
  if (IsDeleted() || IsPosted()) return;
  db::Dataset& l = Lines();
  if (l.State() != db::DatasetState::Insert) l.Append();  // its start opens the picker
  else PickSoldLine();
}

// On a new line this opens the picker from any of the three cells; on a stored line it only moves
// to the quantity.
void TPOSReject::SpaceInLine() {
  db::Dataset& l = Lines();
  if (l.State() == db::DatasetState::Insert) {
    PickSoldLine();
    return;
  }
  // A stored line keeps its sold line: Space on its item goes to its quantity.
  if (!HasDocument() || IsDeleted() || IsPosted() || !l.Active() || l.IsEmpty()) return;
  // Already in the quantity: nothing to move to.
  if (ui::SameTextCI(Grid().SelectedField, "Qty")) return;
  Grid().SelectedField = "Qty";
  if (!l.IsEditing()) l.Edit();
}

// Works only while the line is being inserted, so a stored line can't be switched to another sold
// line. Closing the picker without a choice leaves the line with Return_id 0.
void TPOSReject::PickSoldLine() {
  if (IsDeleted() || IsPosted() || Lines().State() != db::DatasetState::Insert) return;
  const db::Dataset& h = Header();
  auto later = Later(*this);
  SalesSelectPOSItem(
      [later](TSalesSelectPOSItem& form, int result) {
        const int row = form.SelRow_id;
        later([&](TDocumentScreen& s) {
          if (result == ui::mrOk && row > 0) static_cast<TPOSReject&>(s).TakeSoldLine(row);
        });
      },
      FieldInt(h.FieldByName("Rej_Store_id")), FieldInt(h.FieldByName("Rej_Cashier_id")),
      FieldInt(h.FieldByName("Rej_Trans_id")), false);
}

// Reads the sold line afresh by the header's sale and the picked row, then fills the new line from
// it. Nothing is posted here; CheckLine tests the quantity again at the save, when other returns
// may have used some of it.
void TPOSReject::TakeSoldLine(int Row_id) {
  const db::Dataset& h = Header();
  db::Connection* c = sessionDb();
  if (!c) return;
  // The price taken is the sold price less the line's discount per unit: sold at 10.00 with 1.50
  // off, it comes back at 8.50. A null discount counts as 0.
  const auto r = c->query(
      "SELECT Store_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Price - COALESCE(Disc_a, 0), " +
          ReturnableQtySql("Trans_pos_b") + " FROM Trans_pos_b WHERE Store_id = ? AND Trans_type = 7 AND Trans_id = ? AND Cashier_id = ? AND Row_id = ?",
      {FieldInt(h.FieldByName("Rej_Store_id")), FieldInt(h.FieldByName("Rej_Trans_id")),
       FieldInt(h.FieldByName("Rej_Cashier_id")), Row_id});
  ReadOrFail(r, "Trans_pos_b sold line", this);
  // The row may be gone or belong to a sale no longer in the header; the line is then left
  // untouched.
  if (r.empty()) RaiseError(Fx.GetItem(2), this);
  db::Dataset& l = Lines();
  if (!l.IsEditing()) l.Edit();
  const auto& row = r.rows[0];
  // The link that later lets posting raise this sold line's returned quantity, and find the
  // batches a kit's parts were taken from.
  l.FieldByName("Return_id").setAsInteger(Row_id);
  // Store, item, batch, expiry and unit are copied as stored, because they decide which stock the
  // goods go back into.
  l.FieldByName("Store_id").setValue(row[0]);
  l.FieldByName("Item_id").setValue(row[1]);
  l.FieldByName("Batch_id").setValue(row[2]);
  l.FieldByName("Exp_date").setValue(row[3]);
  l.FieldByName("Unit_id").setValue(row[4]);
  l.FieldByName("Unit_qty").setValue(row[5]);
  l.FieldByName("Price").setAsCurrency(row[6].AsCurrency());
  // What is left of the sold line to return, in its unit.
  l.FieldByName("Qty").setAsCurrency(row[7].isNull() ? Currency{} : row[7].AsCurrency());
  // The full returnable quantity is proposed, so the cursor goes where a smaller one can be typed.
  Grid().SelectedField = "Qty";
}

// ---------------------------------------------------------------------------------------
// Opening and registration

void ShowPOSReject(int Trans_id, int Store_id, int Cashier_id) {
  // Permission is checked before anything else. The sale must be set before StartReturn, which
  // reads it; a call with zeros also clears the sale left from an earlier opening.
  CheckOpenPermission("Sales_POS_Reject");
  if (terminal() <= 0) return;
  TPOSReject* f = ShowDocumentScreen<TPOSReject>(false);
  if (!f) return;
  f->SetOpenArgs(Trans_id, Store_id, Cashier_id);
  f->StartReturn();
}

// Zeros start a return with no sale chosen; the user then types its number or searches for it.
void OpenPOSReject() { ShowPOSReject(0, 0, 0); }

void RegisterPosRejectScreen() {
  RegisterProc("POSReject", [] { OpenPOSReject(); });
  RegisterScreen("Sales_POS_Reject", "Returned POS", "مرتجع مبيعات");
  RegisterPrint("PrintRep451", PrintRep451);
  // The till gets the opener as a callback and passes the sale's number, store and terminal
  // through it.
  SetPosRejectOpener([](int id, int store, int cashier) { ShowPOSReject(id, store, cashier); });
}
