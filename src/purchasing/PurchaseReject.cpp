// The purchase return screen: declaration, messages, controls, the invoice it returns
// against, its lines' checks and postings, and its cancel.
#include "purchasing/PurchaseReject.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engines/ledger/CashLedger.h"
#include "engines/stock/FieldCalls.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentAmounts.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/documents/ReturnCredit.h"
#include "frame/documents/SourcePicks.h"
#include "frame/documents/SourceReturns.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "purchasing/PurchaseItemLines.h"
#include "purchasing/PurchaseSelectItem.h"
#include "purchasing/VendorInvoicePicker.h"

namespace {

TDocumentDecl PurchaseRejectDecl() {
  TDocumentDecl s;
  s.FormName = "PurchaseReject";
  s.Caption = {"مرتجع مشتريات", "Rejected purchases"};
  s.ScreenKey = "Purchase_Reject";
  s.Opener = TDocumentOpener::SingleWindow;
  // Returns are stored as type 6 and purchase invoices as type 5. The SQL below writes both
  // numbers out, so a change here must be carried into those statements too.
  s.Type = 6;
  s.Party = {"Vendor_id", "Vendors", "Vendor_id", "Vendor_Code", "Vendor_name", "Vendor_nameE", -1,
             {"رقم المورد", "Vendor Code"}, {"اسم المورد", "Vendor name"}};
  documents::ReturnDeclShape(s);
  s.PrintName = "PrintRep437_1";
  return s;
}

// Null when there is no session module or its settings are not loaded, so a caller tests the
// result before reading an option.
const TAppSetupDataRec* setup() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData.get() : nullptr;
}

// The invoice line a return line returns: store, type 5, invoice number and row.
const char* const kInvoiceLineKey = " WHERE Store_id = ? AND Trans_type = 5 AND Trans_id = ? AND Row_id = ?";

// The return has no store of its own choosing: its Store_id is the invoice's, so it serves as the
// first part of the invoice's key.
documents::TReturnSource invoiceOf(const db::Dataset& h) {
  return {FieldInt(h.FieldByName("Store_id")), FieldInt(h.FieldByName("Purch_Rej_InvID")), 0};
}

}  // namespace

TPurchaseReject::TPurchaseReject() : TDocumentScreen(PurchaseRejectDecl()) {
  Fx.SetItems({
      {1, "السند المحدد غير موجود.", "Specified voucher not found."},
      {2, "تعذر قراءة بيانات الصنف من فاتورة المشتريات.", "Failed to retreive item information from purchase invoice."},
      {5, "رقم فاتورة المشتريات غير صحيح.", "Incorrect purchase invoice number."},
      {7, "التكلفة الإضافية غير صحيحة.", "Invalid extra cost value."},
      {8, "الكمية غير صحيحة.", "Invalid quantity value."},
      {9, "الكمية المرتجعة أكبر من الكمية المشتراة.", "Returned quantity greater than purchased quantity."},
      {12, "لايمكن إلغاء أو تعديل سند ملغي.",
       "Editing or deleteing is not allowed because this transaction is already deleted."},
      {13, "سيتم إلغاء السند رقم (@).", "Attempt to delete transaction number (@)."},
      {17, "لايمكن إلغاء أو تعديل سند مرحل للمحاسبة.",
       "Editing or deleteing is not allowed because this transaction is posted to Accounts."},
      {19, "من فضلك أدخل رقم المستودع.", "Please, Enter The Store No."},
      {112, "رقم المرتجع", "Reject no."},
      {113, "رقم المورد", "Vendor Code"},
      {114, "اسم المورد", "Vendor name"},
      {118, "الكمية المجانية أكبر من الكمية المجانية بالفاتورة", "The Bonus Quantity greater than Bill bonus quantity"},
      {119, "الكمية أكبر من كمية الفاتورة", "The Quantity Is greater than Bil bill quantity "},
      {120, "رصيد الصنف (@1 - @2 ) هو (@3) لا يسمح بإتمام العملية. ",
       "Balance of item (@1 - @2 ) is (@3) disallow operation to be completed. "},
  });
  buildHeader();
  buildGrid();
  // CheckInvoiceNumber writes this same field, and without the flag that write would start the
  // check again from inside itself.
  OnHeaderField("Purch_Rej_InvID", [this](db::Field& f) {
    if (!settingInvoice_) CheckInvoiceNumber(FieldInt(f));
  });
  SetLinePicker("Item_id", [this] { DoSelectRecord(); });
  // A new line is chosen from the invoice's lines at once.
  auto afterInsert = Lines().AfterInsert;
  // The handler already on the dataset is kept and runs first, so the picker opens on a line that
  // has been through it. Replacing it outright would drop that work.
  Lines().AfterInsert = [this, afterInsert](db::Dataset& ds) {
    if (afterInsert) afterInsert(ds);
    DoSelectRecord();
  };
  // The form sees a key before the focused control does, which lets DocumentKeys act while the
  // cursor is in the grid or an edit.
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
}

TPurchaseReject::~TPurchaseReject() = default;

void TPurchaseReject::buildHeader() {
  ui::Panel& p = HeaderPanel();
  edtInvoice_ = &documents::AddSourceEdit(*this, "edtPurch_Rej_InvID", "Purch_Rej_InvID", [this] { GetVendorInvoiceData(); });
  add<ui::Label>("lblVendorCaption", &p).Caption = ui::BiStr("المورد", "Vendor");
  lblVendor_ = &add<ui::Label>("lblVendor", &p);
  add<ui::Label>("lblStoreCaption", &p).Caption = ui::BiStr("المستودع", "Store");
  lblStore_ = &add<ui::Label>("lblStore", &p);
  documents::AddReturnTotals(*this);
  documents::AddReturnCharges(*this);
}

// Only the two quantities can be typed. What identifies the goods is copied from the invoice line
// by LoadInvoiceLine, and typing over it would break the tie to that line.
void TPurchaseReject::buildGrid() {
  ui::DBGrid& g = Grid();
  g.addColumn("Item_id", ui::BiStr("رقم الصنف", "Item no."), 90).ReadOnly = true;
  g.addColumn("ItemName", ui::BiStr("اسم الصنف", "Item name"), 200).ReadOnly = true;
  g.addColumn("Batch_id", ui::BiStr("رقم التشغيلة", "Batch no."), 70).ReadOnly = true;
  g.addColumn("Exp_date", ui::BiStr("تاريخ الصلاحية", "Exp. date"), 80).ReadOnly = true;
  g.addColumn("UnitName", ui::BiStr("الوحدة", "Unit"), 70).ReadOnly = true;
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
  g.addColumn("Bonus_Qty", ui::BiStr("مجاني", "Bonus"), 60);
  g.addColumn("Gross", ui::BiStr("الإجمالي", "Gross"), 80).ReadOnly = true;
  auto& hint = add<ui::Label>("lblSpaceHint");
  hint.Caption = ui::BiStr("اضغط المسافة لاختيار الأصناف المرتجعة", "Press space to select rejected items");
}

void TPurchaseReject::OpenLookups() {
  const TAppSetupDataRec* s = setup();
  // The batch and expiry columns go only when the settings are loaded and switch expiry dates off.
  // With no settings they stay.
  if (s && !s->UseExpireDate) {
    Grid().removeColumn("Batch_id");
    Grid().removeColumn("Exp_date");
  }
  // The calculated fields outlive one opening of the lookups, so finding Gross means all three
  // were added before and must not be added twice.
  if (Lines().FindField("Gross")) return;
  // The names and the gross of each line, read with the lines.
  Lines().AddCalcField("ItemName", db::FieldType::Text, 100);
  Lines().AddCalcField("UnitName", db::FieldType::Text, 50);
  Lines().AddCalcField("Gross", db::FieldType::Currency);
  // Runs for each line as it is calculated and asks the database for the names each time. A line
  // without an item yet skips both queries and keeps its names blank.
  Lines().OnCalcFields = [](db::Dataset& l) {
    const std::string item = l.FieldByName("Item_id").AsString();
    if (!item.empty()) {
      const auto r = BuyingConnection().query("SELECT Name_a, Name_e FROM Items WHERE Item_id = ?", {item});
      if (r && !r.empty())
        l.FieldByName("ItemName").setAsString(LangText(r.rows[0][0].AsString(), r.rows[0][1].AsString()));
      const auto u = BuyingConnection().query("SELECT Name_a, Name_e FROM LUnit WHERE Item_id = ?",
                                        {FieldInt(l.FieldByName("Unit_id"))});
      if (u && !u.empty())
        l.FieldByName("UnitName").setAsString(LangText(u.rows[0][0].AsString(), u.rows[0][1].AsString()));
    }
    // Bonus units carry no value here: 10 units at 4.50 with 2 bonus units show 45.00.
    l.FieldByName("Gross").setAsCurrency(FieldMoney(l.FieldByName("Qty")).mul(FieldMoney(l.FieldByName("Cost"))));
  };
}

void TPurchaseReject::HeaderDefaults(db::Dataset& h) {
  // The store and vendor come from the invoice.
  h.FieldByName("Store_id").setAsInteger(0);
  // Zero stands for not chosen yet. CheckHeader refuses a store or an invoice number of zero, so
  // these defaults cannot be saved until CheckInvoiceNumber has filled them.
  h.FieldByName("Vendor_id").setAsInteger(0);
  h.FieldByName("Cust_id").setAsInteger(-1);
  h.FieldByName("Purch_Rej_InvID").setAsInteger(0);
  h.FieldByName("Items_cost").setAsInteger(0);
  h.FieldByName("Extra_cost").setAsInteger(0);
  h.FieldByName("Own_Extra_cost").setAsInteger(0);
  h.FieldByName("Net_cost").setAsInteger(0);
}

// ---------------------------------------------------------------------------------------
// The invoice

void TPurchaseReject::CheckInvoiceNumber(int N) {
  if (documents::SourceFixed(*this)) return;
  // An open purchase invoice: not cancelled, not postponed.
  const auto r = BuyingQuery(
      "SELECT Vendor_id, Store_id FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = ? AND Deleted = 0 AND "
      "COALESCE(Postponed, 0) = 0 ORDER BY Store_id",
      {N});
  // The lookup is by number alone, without a store. If stores 1 and 3 both have an open invoice
  // 120, the ordering puts store 1 first and its row supplies both the vendor and the store.
  documents::TieSource(Header(), settingInvoice_, [&](db::Dataset& h) {
    // A typed number is already in the field, while one from the picker is not, so the write is
    // made only when the two differ.
    if (FieldInt(h.FieldByName("Purch_Rej_InvID")) != N) h.FieldByName("Purch_Rej_InvID").setAsInteger(N);
    // A number that finds no open invoice stays in the field but clears vendor and store. Nothing
    // is reported here; the zero store makes CheckHeader refuse the document on saving.
    const bool found = N > 0 && !r.empty();
    h.FieldByName("Vendor_id").setAsInteger(found ? static_cast<int>(r.rows[0][0].AsInteger()) : 0);
    h.FieldByName("Store_id").setAsInteger(found ? static_cast<int>(r.rows[0][1].AsInteger()) : 0);
  });
  DocumentChanged();
}

// The picked number goes through CheckInvoiceNumber just as a typed one does, so both ways fill
// the header under the same conditions. The callback holds the handle from Later instead of a
// plain pointer to this screen.
void TPurchaseReject::GetVendorInvoiceData() {
  if (documents::SourceFixed(*this)) return;
  auto later = Later(*this);
  ShowSelectVendorInvoice(
      [later](TUniFormVendorInvoice& picker, int result) {
        documents::SourcePicked(later, result == ui::mrOk, picker.SelTrans_id, &TPurchaseReject::CheckInvoiceNumber);
      },
      "");
}

// ---------------------------------------------------------------------------------------
// Lines

bool TPurchaseReject::linesOpen() const { return documents::ReturnLinesOpen(*this); }

// Reached from the picker on Item_id and after each insert. The store and invoice number in the
// header limit the choice, so both must be set before a line can be picked.
void TPurchaseReject::DoSelectRecord() {
  if (!documents::SourceLineWanted(*this)) return;
  const db::Dataset& h = Header();
  auto later = Later(*this);
  ShowPurchaseSelectItem(
      [later](TPurchaseSelectItem& picker, int result) {
        documents::SourceLinePicked(later, result == ui::mrOk, picker.SelRow_id, &TPurchaseReject::LoadInvoiceLine);
      },
      FieldInt(h.FieldByName("Store_id")), FieldInt(h.FieldByName("Purch_Rej_InvID")), false);
}

// Fills the current line from one row of the invoice. The quantities are left to the user, and
// CheckLine later compares them with that same row.
void TPurchaseReject::LoadInvoiceLine(int Row_id) {
  db::Dataset& l = Lines();
  // Tested again because this runs from the picker's answer, by which time the document may no
  // longer accept line changes.
  if (!linesOpen()) return;
  const db::Dataset& h = Header();
  // The cost the invoice credited per unit: the line's Cost, after both its discounts.
  const auto r = BuyingQuery(std::string("SELECT Store_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Cost "
                                         "FROM Trans_b") +
                                 kInvoiceLineKey + " AND Deleted = 0",
                             {FieldInt(h.FieldByName("Store_id")), FieldInt(h.FieldByName("Purch_Rej_InvID")), Row_id});
  if (r.empty()) {
    ShowErrorMsg(this, Fx.GetItem(2));
    return;
  }
  // A line just inserted is already being edited and must stay an insert, since CheckLine treats
  // an edited line as one whose earlier quantity has been posted.
  if (!l.IsEditing()) l.Edit();
  const auto& v = r.rows[0];
  // The invoice row's number is the link that CheckLine, PostLine and CancelDocument use to find
  // the invoice line again.
  l.FieldByName("Return_id").setAsInteger(Row_id);
  l.FieldByName("Store_id").setValue(v[0]);
  l.FieldByName("Item_id").setValue(v[1]);
  l.FieldByName("Batch_id").setValue(v[2]);
  l.FieldByName("Exp_date").setValue(v[3]);
  l.FieldByName("Unit_id").setValue(v[4]);
  l.FieldByName("Unit_qty").setValue(v[5]);
  l.FieldByName("Cost").setAsCurrency(ValueMoney(v[6]));
}

// Validates a line before it is stored and derives the fields that posting reads. The limits are
// tested in turn: the typed quantities, the invoice line's own figures, what is still unreturned
// on it, then the store's stock.
void TPurchaseReject::CheckLine(db::Dataset& l) {
  const db::Dataset& h = Header();
  const Currency qty = FieldMoney(l.FieldByName("Qty")), bonus = FieldMoney(l.FieldByName("Bonus_Qty"));
  // Either quantity may be zero, but together they must reach 1: 0 with 1 bonus passes, 0.5 with
  // no bonus does not.
  if (qty < Currency{} || bonus < Currency{} || qty + bonus < Currency::fromInt(1)) RaiseError(Fx.GetItem(8), this);
  const int store = FieldInt(h.FieldByName("Store_id")), invoice = FieldInt(h.FieldByName("Purch_Rej_InvID"));
  const int row = FieldInt(l.FieldByName("Return_id"));
  const auto r = BuyingQuery(std::string("SELECT Qty, Bonus_Qty, Qty_in, Qty_out FROM Trans_b") + kInvoiceLineKey +
                                 " AND Deleted = 0",
                             {store, invoice, row});
  if (row <= 0 || r.empty()) RaiseError(Fx.GetItem(2), this);
  const auto& v = r.rows[0];
  // Paid and bonus units are limited separately, so a line of 10 with 2 free cannot come back as 9
  // with 3 free, although both make 12.
  if (bonus > ValueMoney(v[1])) RaiseError(Fx.GetItem(118), this);
  if (qty > ValueMoney(v[0])) RaiseError(Fx.GetItem(119), this);
  // An edited line's old quantity is already counted in the invoice line's Qty_out and already
  // gone from stock. It is added back in both tests below; a new line has nothing to add.
  const bool stored = l.State() == db::DatasetState::Edit;
  const Currency before = stored ? ValueMoney(l.FieldByName("Qty_out").OldValue()) : Currency{};
  // Counted in base units. Take an invoice line of 10 boxes of 12, so Qty_in is 120, with Qty_out
  // at 36, of which 24 are this line's. Changing it to 9 boxes gives 120 - 36 + 24 - 108 = 0 and
  // passes; 10 boxes give -12 and are refused.
  const Currency out = FieldMoney(l.FieldByName("Unit_qty")).mul(qty + bonus);
  // What the invoice line still holds, its own earlier return counted back.
  if (ValueMoney(v[2]) - ValueMoney(v[3]) + before - out < Currency{}) RaiseError(Fx.GetItem(9), this);
  const std::string item = l.FieldByName("Item_id").AsString();
  TTStock* stock = SessionStock();
  if (!stock) RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  // Stock is taken for the exact batch and expiry date, so goods of another batch do not cover the
  // return. The invoice may allow a quantity that has since left the store, which is why this test
  // is needed as well.
  const Currency onHand =
      stock->GetCurrentItemAmount(item, store, FieldInt(l.FieldByName("Batch_id")), FieldInt(l.FieldByName("Exp_date"))) +
      before;
  if (out > onHand) {
    const auto n = BuyingQuery("SELECT Name_a, Name_e FROM Items WHERE Item_id = ?", {item});
    const std::string name = n.empty() ? std::string() : LangText(n.rows[0][0].AsString(), n.rows[0][1].AsString());
    std::string text = Fx.GetItem(120);
    // The search resumes behind the inserted text, so a value that contains its own mark cannot
    // make the loop run forever.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"@1", item}, {"@2", name}, {"@3", onHand.toString()}})
      for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    RaiseError(text, this);
  }
  // PostLine moves this figure and not Qty, and the next edit reads it back as the old quantity,
  // so it must always hold base units with the bonus included.
  l.FieldByName("Qty_out").setAsCurrency(out);
  l.FieldByName("Trans_date").setValue(h.FieldByName("Trans_date").AsValue());
  l.FieldByName("Store_id").setAsInteger(store);
}

// Moves the returned quantity through three places: the invoice line's Qty_out, the stock and the
// item ledger. TakeBack undoes a posting and Apply makes one, so an edit is the old figures out
// and the new ones in. All three must move together, or the invoice and the stock disagree about
// what was returned.
void TPurchaseReject::PostLine(db::Dataset& l, TPosting p) {
  const bool old = p == TPosting::TakeBack;
  const Currency out = AmountFor(l.FieldByName("Qty_out"), p);
  // With no quantity there is nothing to move, and the invoice line is not touched either.
  if (out.isZero()) return;
  const db::Dataset& h = Header();
  const db::Params key = {IntFor(l.FieldByName("Store_id"), p), FieldInt(h.FieldByName("Purch_Rej_InvID")),
                          IntFor(l.FieldByName("Return_id"), p)};
  // The same calls as for Apply with the amount negated: taking back 24 puts 24 into stock and
  // lowers the invoice line's Qty_out by 24. No limit is tested, since this only frees quantity.
  if (old) {
    OutFromStockFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Batch_id"),
                       l.FieldByName("Exp_date"), l.FieldByName("Unit_id"), AmountFor(l.FieldByName("Unit_qty"), p),
                       -out, true);
    UpdateItemLedgerFromFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Trans_date"),
                               Currency{}, -out, true);
    BuyingExec(std::string("UPDATE Trans_b SET Qty_out = Qty_out - ?") + kInvoiceLineKey,
               {out, key[0], key[1], key[2]});
    return;
  }
  // One conditional statement: two sessions returning one line never pass what it bought.
  if (BuyingExec(std::string("UPDATE Trans_b SET Qty_out = Qty_out + ?") + kInvoiceLineKey +
                     " AND Qty_out + ? <= Qty_in",
                 {out, key[0], key[1], key[2], out}) != 1)
    RaiseError(Fx.GetItem(9), this);
  // Stock and ledger follow only once the invoice line has accepted the quantity, so a refusal is
  // raised before either is changed.
  OutFromStockFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Batch_id"),
                     l.FieldByName("Exp_date"), l.FieldByName("Unit_id"), FieldMoney(l.FieldByName("Unit_qty")), out, false);
  UpdateItemLedgerFromFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Trans_date"),
                             Currency{}, out, false);
}

// Reads the calculated name that OpenLookups adds, and gives an empty text while the lines are
// closed or there are none.
std::string TPurchaseReject::LineCaption() const {
  const db::Dataset& l = Lines();
  return l.Active() && !l.IsEmpty() ? l.FieldByName("ItemName").AsString() : std::string();
}

// ---------------------------------------------------------------------------------------
// Header

void TPurchaseReject::CheckHeader(db::Dataset& h) {
  const int invoice = FieldInt(h.FieldByName("Purch_Rej_InvID")), store = FieldInt(h.FieldByName("Store_id"));
  // Also catches a typed number that found no invoice, because CheckInvoiceNumber has then set the
  // store to zero.
  if (invoice <= 0 || store <= 0) RaiseError(Fx.GetItem(5), this);
  if (BuyingQuery("SELECT Store_id FROM Stores WHERE Store_id = ?", {store}).empty()) RaiseError(Fx.GetItem(19), this);
  // The invoice must still be an open purchase of that store.
  if (BuyingQuery("SELECT Trans_ID FROM Trans_a WHERE Store_id = ? AND Trans_type = 5 AND Trans_ID = ? AND "
                  "Deleted = 0 AND COALESCE(Postponed, 0) = 0",
                  {store, invoice})
          .empty())
    RaiseError(Fx.GetItem(5), this);
  if (documents::OwnExtraCost(h) < Currency{}) RaiseError(Fx.GetItem(7), this);
  // Worked out again on saving, so the Net_cost that PostHeader moves matches the lines and
  // charges as they now stand.
  returnNet(h);
  h.FieldByName("Cust_id").setAsInteger(-1);
  // The invoice is named by its whole key, so its delete finds the return.
  if (FieldInt(h.FieldByName("Purch_Rej_Store_ID")) != store || h.FieldByName("Purch_Rej_Store_ID").IsNull())
    h.FieldByName("Purch_Rej_Store_ID").setAsInteger(store);
  if (FieldInt(h.FieldByName("Purch_Rej_trans_type")) != 5 || h.FieldByName("Purch_Rej_trans_type").IsNull())
    h.FieldByName("Purch_Rej_trans_type").setAsInteger(5);
}

// Carries the return's net to the invoice's Amount and the vendor's ledger, with the sign set by
// the direction. If an edit raises the net from 100 to 120, TakeBack moves -100 and Apply 120, and
// both places end 20 higher.
void TPurchaseReject::PostHeader(db::Dataset& h, TPosting p) {
  const Currency net = AmountFor(h.FieldByName("Net_cost"), p);
  const int store = FieldInt(h.FieldByName("Store_id")), invoice = FieldInt(h.FieldByName("Purch_Rej_InvID"));
  const int id = FieldInt(h.FieldByName("Trans_ID"));
  // The lines follow the header's date; their item ledger months stay where they were.
  if (p == TPosting::Apply && h.State() == db::DatasetState::Edit && id > 0)
    BuyingExec("UPDATE Trans_b SET Trans_date = ? WHERE Store_id = ? AND Trans_type = 6 AND Trans_id = ?",
               {h.FieldByName("Trans_date").AsValue(), store, id});
  // The other returns of the invoice follow this one's lines.
  if (p == TPosting::Apply) restateOthers(invoiceOf(h), id);
  // This test comes after the restatement on purpose: a return with a net of zero can still change
  // what the other returns are worth.
  if (net.isZero() || invoice <= 0) return;
  const Currency signedNet = p == TPosting::TakeBack ? -net : net;
  BuyingExec("UPDATE Trans_a SET Amount = COALESCE(Amount, 0) + ? WHERE Store_id = ? AND Trans_type = 5 AND "
             "Trans_ID = ?",
             {signedNet, store, invoice});
  // Vendor and date are read for the same direction as the net. A change of vendor therefore
  // becomes two postings, one that clears the old vendor and one that charges the new.
  const int vendor = IntFor(h.FieldByName("Vendor_id"), p);
  const int date = IntFor(h.FieldByName("Trans_date"), p);
  TUniMainModule* m = UniMainModule();
  if (!m || !m->CashAdm)
    RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  if (!m->CashAdm->UpdateVendorLedger(vendor, vendor, date, date, signedNet, Currency{}, false))
    RaiseError(m->CashAdm->ErrorMessage(), this);
}

// Writes the computed figures into the header and then reads Net_cost back from it, so the caller
// and the stored document use the same value. The header must be open for editing.
Currency TPurchaseReject::returnNet(db::Dataset& h) {
  // The returned goods, less their share of the invoice's discount, plus their VAT, as the
  // stored invoice charged them, with the invoice's extra cost and rounding once the
  // invoice is returned whole; the return's own extra cost on top.
  documents::WriteReturnCredit(h, documents::CreditOfReturn(documents::PurchaseReturnKind(), invoiceOf(h),
                                                            {FieldInt(h.FieldByName("Store_id")),
                                                             FieldInt(h.FieldByName("Trans_ID")), 0}));
  return FieldMoney(h.FieldByName("Net_cost"));
}

void TPurchaseReject::RecomputeTotals(db::Dataset& h) { returnNet(h); }

// One return can complete an invoice or make it incomplete again, and that decides whether extra
// cost and rounding are credited. The remaining returns are therefore reposted, old net off before
// new net on, which leaves only the difference in the invoice and the vendor's ledger.
void TPurchaseReject::restateOthers(const documents::TReturnSource& invoice, int self) {
  documents::RestateReturns(documents::PurchaseReturnKind(), invoice, {invoice.Store_id, self, 0}, [this](db::Dataset& h) {
    PostHeader(h, TPosting::TakeBack);
    PostHeader(h, TPosting::Apply);
  });
}

void TPurchaseReject::CancelDocument(const TDocumentKey& key) {
  // The engine gives the stock and the item ledger back and takes the net off the
  // vendor's ledger; the invoice gets its lines' quantities and its paid amount back.
  const auto h = BuyingQuery("SELECT Purch_Rej_InvID, Net_cost FROM Trans_a WHERE Store_id = ? AND Trans_type = 6 "
                             "AND Trans_ID = ?",
                             {key.Store_id, key.Trans_id});
  // Read before the base cancel runs, because the lines are selected by Deleted = 0 and the cancel
  // changes the document.
  const auto lines = BuyingQuery("SELECT Return_id, Qty_out FROM Trans_b WHERE Store_id = ? AND Trans_type = 6 AND "
                                 "Trans_id = ? AND Deleted = 0",
                                 {key.Store_id, key.Trans_id});
  TDocumentScreen::CancelDocument(key);
  if (h.empty()) return;
  const int invoice = static_cast<int>(h.rows[0][0].AsInteger());
  // Gives each invoice line back what PostLine had added: a line with Qty_out at 36 and a
  // cancelled return of 24 goes down to 12, and those 24 can be returned again.
  for (const auto& row : lines.rows)
    BuyingExec(std::string("UPDATE Trans_b SET Qty_out = Qty_out - ?") + kInvoiceLineKey,
               {ValueMoney(row[1]), key.Store_id, invoice, static_cast<int>(row[0].AsInteger())});
  // The counterpart of the addition in PostHeader, using the net as it was stored before the
  // cancel.
  BuyingExec("UPDATE Trans_a SET Amount = COALESCE(Amount, 0) - ? WHERE Store_id = ? AND Trans_type = 5 AND "
             "Trans_ID = ?",
             {ValueMoney(h.rows[0][1]), key.Store_id, invoice});
  // Comes last, when the invoice lines no longer count this return, so the others are valued by
  // what is still returned.
  restateOthers({key.Store_id, invoice, 0}, key.Trans_id);
}

void TPurchaseReject::DocumentChanged() {
  const db::Dataset& h = Header();
  // The labels exist only after buildHeader, and a call that comes earlier has nothing to fill.
  if (!lblVendor_ || !h.Active()) return;
  std::string vendor, store;
  // A new document not yet stored may count as empty, so being edited is enough to show its names.
  // Otherwise both labels are cleared.
  if (!h.IsEmpty() || h.IsEditing()) {
    const auto v = BuyingConnection().query("SELECT Vendor_Code, Vendor_name, Vendor_nameE FROM Vendors WHERE Vendor_id = ?",
                                      {FieldInt(h.FieldByName("Vendor_id"))});
    if (v && !v.empty() && FieldInt(h.FieldByName("Purch_Rej_InvID")) > 0)
      vendor = v.rows[0][0].AsString() + "  " + LangText(v.rows[0][1].AsString(), v.rows[0][2].AsString());
    int s = FieldInt(h.FieldByName("Store_id"));
    // Before an invoice is chosen the label shows the session's current store. This is display
    // only: the header keeps its zero, and saving is still refused.
    if (s <= 0) {
      const TUniMainModule* m = UniMainModule();
      s = m ? m->CurStore_id : 0;
    }
    const auto st = BuyingConnection().query("SELECT Store_name, Store_nameE FROM Stores WHERE Store_id = ?", {s});
    if (st && !st.empty()) store = std::to_string(s) + "  " + LangText(st.rows[0][0].AsString(), st.rows[0][1].AsString());
  }
  lblVendor_->Caption = vendor;
  lblStore_->Caption = store;
  // The invoice is chosen only while the return has no lines.
  documents::LockSourceEdit(*this, edtInvoice_);
}

void RegisterPurchaseReject() {
  RegisterProc("PurchaseReject", [] { ShowDocumentScreen<TPurchaseReject>(true); });
  // The key must stay equal to the ScreenKey in PurchaseRejectDecl, which is how the form names
  // its registered screen.
  RegisterScreen("Purchase_Reject", "Rejected purchases", "مرتجع مشتريات");
}
