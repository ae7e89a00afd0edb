/*
 * Supplies a declaration and a set of hooks that the document frame uses to edit, total, check and
 * post a small sale. CheckLine turns a line's quantity into Qty_out, which PostLine takes out of
 * stock and enters in the item ledger. RecomputeTotals copies the line sums into the header,
 * CheckHeader derives Net_cost from them, and PostHeader posts that net to the customer. The
 * posting hooks receive a TPosting, and TakeBack passes the same amounts negated. Test switches
 * and callbacks are statics shared by every session in the process, so a value set by one test
 * stays until something resets it.
 */
#include "TestDocument.h"

#include "engines/ledger/CashLedger.h"
#include "engines/stock/FieldCalls.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentMoney.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/ledgercalls/LedgerCalls.h"
#include "foundation/routines/Messages.h"
#include "frame/security/Registries.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "stock/BatchPicker.h"

namespace {

TDocumentDecl TestDecl() {
  TDocumentDecl s;
  s.FormName = "TestDocument";
  s.Caption = {"مستند تجريبي", "Test document"};
  s.ScreenKey = "TestDocument";
  s.Type = 7;
  s.NumberTypes = {7, 11};
  s.Party = {"Cust_id", "Customers", "Cust_id", "Cust_Code", "Cust_name", "Cust_nameE", -1,
             {"رقم العميل", "Customer code"}, {"اسم العميل", "Customer name"}};
  s.Locks.Posted = true;
  // These ids point into the texts the constructor loads into Fx, so renumber both together. 5, 6
  // and 9 are absent because CheckLine and CheckHeader raise them directly.
  s.Messages = {1, 2, 3, 4, 8, 7, 10, 0};
  s.PrintName = "PrintTestDocument";
  // Qty x Price; Qty x (Price + TaxAmount - Disc_a), which a null tax leaves out; the
  // header's Items_cost, the goods: Qty x (Price - Disc_a - Disc_a_2); and its TaxAmount,
  // Qty x TaxAmount (the lines carry their tax as an amount, without a percent). The net is
  // the goods less the discount plus the tax and the extra cost, as a sale's.
  s.LineSums = {{{"Price"}, {}},
                {{"Price", "TaxAmount"}, {"Disc_a"}},
                {{"Price"}, {"Disc_a", "Disc_a_2"}},
                {{"TaxAmount"}, {}}};
  return s;
}

// Gives PostHeader a text to raise even when the session has no module or ledger engine, instead
// of going through a null pointer.
std::string ledgerError() {
  TUniMainModule* m = UniMainModule();
  return m && m->CashAdm ? m->CashAdm->ErrorMessage() : std::string("no ledger engine");
}

}  // namespace

// Returned by reference so that a test assigns to it directly.
TTestDocument::TRefusal& TTestDocument::Refusal() {
  static TRefusal refusal = TRefusal::None;
  return refusal;
}

std::vector<db::Params>& TTestDocument::Prints() {
  static std::vector<db::Params> prints;
  return prints;
}

// Empty until a test sets it, so PostHeader checks before calling. It runs for both directions of
// posting; a callback meant for one of them has to look at its TPosting.
std::function<void(TTestDocument&, TPosting)>& TTestDocument::MoreHeaderPosting() {
  static std::function<void(TTestDocument&, TPosting)> more;
  return more;
}

std::function<void(TTestDocument&)>& TTestDocument::Saved() {
  static std::function<void(TTestDocument&)> saved;
  return saved;
}

TTestDocument::TTestDocument() : TDocumentScreen(TestDecl()) {
  Fx.SetItems({
      {1, "رقم السجل المحدد غير موجود.", "The specified record number not found."},
      {2, "هذه الفاتورة ملغاة من قبل.", "This invoice is already deleted."},
      {3, "لا يمكن التعديل أو الإلغاء لأن هذه الحركة مرحلة للحسابات.",
       "Editing or deleteing is not allowed because this transaction is posted to Accounts."},
      {4, "سيتم إلغاء الحركة رقم (@).", "Attempt to delete transaction number (@)."},
      {5, "رقم الصنف غير صحيح.", "Incorrect item number."},
      {6, "الكمية غير صحيحة.", "Incorrect quantity."},
      {7, "التاريخ غير صحيح.", "Incorrect date."},
      {8, "رقم الفاتورة", "Invoice number"},
      {9, "الخصم أكبر من قيمة الأصناف.", "The discount is more than the items' cost."},
      {10, "لا يمكن تغيير المخزن لأن الفاتورة بها أصناف.", "The store can't be changed because the invoice has items."},
  });
  AddHeaderEdit("edtCust_id", "Cust_id", {"العميل", "Customer"}, 80);
  AddHeaderEdit("edtExtra_cost", "Extra_cost", {"مصاريف", "Extra cost"}, 90);
  AddHeaderEdit("edtDisc_a", "Disc_a", {"الخصم", "Discount"}, 90);
  // Read-only because CheckHeader overwrites it with the computed net.
  AddHeaderEdit("edtNet_cost", "Net_cost", {"الصافي", "Net"}, 90).ReadOnly = true;

  ui::DBGrid& g = Grid();
  g.addColumn("Item_id", ui::BiStr("رقم الصنف", "Item no."), 90);
  g.addColumn("Batch_id", ui::BiStr("التشغيلة", "Batch"), 70);
  g.addColumn("Exp_date", ui::BiStr("الصلاحية", "Expiry"), 90);
  g.addColumn("Unit_id", ui::BiStr("الوحدة", "Unit"), 50);
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
  g.addColumn("Price", ui::BiStr("السعر", "Price"), 70);
  SetLinePicker("Batch_id", [this] { pickBatch(); });
}

// With Unit_qty 1 the base quantity equals the typed quantity. Batch and expiry start at 0 rather
// than null, the same pair the fixture's seeded stock rows carry.
void TTestDocument::LineDefaults(db::Dataset& l) {
  l.FieldByName("Unit_id").setAsInteger(1);
  l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Batch_id").setAsInteger(0);
  l.FieldByName("Exp_date").setAsInteger(0);
}

// Needs the totals from RecomputeTotals already in the header. The limit is the goods alone: with
// goods of 100 a discount of 100 passes and 101 is refused, whatever the tax and extra cost. Goods
// 100, tax 5, extra cost 10 and discount 20 give a net of 95.
void TTestDocument::CheckHeader(db::Dataset& h) {
  const Currency items = h.FieldByName("Items_cost").AsCurrency();
  const Currency disc = h.FieldByName("Disc_a").AsCurrency();
  if (disc > items) RaiseError(Fx.GetItem(9), this);
  const Currency tax = Currency::fromDouble(h.FieldByName("TaxAmount").AsFloat());
  h.FieldByName("Net_cost").setAsCurrency(items + tax + h.FieldByName("Extra_cost").AsCurrency() - disc);
}

void TTestDocument::CheckLine(db::Dataset& l) {
  Tx11AdoConnection* conn = SessionConn();
  const std::string item = l.FieldByName("Item_id").AsString();
  // The order matters: an empty item or an absent connection is refused before the lookup would
  // use the connection.
  if (item.empty() || !conn || conn->DCount("Items", "Item_id = ?", {item}) == 0) RaiseError(Fx.GetItem(5), this);
  const Currency qty = l.FieldByName("Qty").AsCurrency();
  if (qty <= Currency{}) RaiseError(Fx.GetItem(6), this);
  // PostLine works from this base quantity, not from Qty: 3 units of 12 give 36. Exact ties round
  // to the even digit.
  l.FieldByName("Qty_out").setAsCurrency(qty.mul(l.FieldByName("Unit_qty").AsCurrency(), db::Rounding::HalfEven));
  // The line keeps its own copy of the header's date because PostLine hands the line's field to
  // the item ledger.
  l.FieldByName("Trans_date").setValue(Header().FieldByName("Trans_date").AsValue());
}

// A base quantity of 3 is passed as 3 when posting and as -3 when taking back. The flag goes along
// with the fields, so the stock and ledger calls also know which direction they serve.
void TTestDocument::PostLine(db::Dataset& l, TPosting p) {
  const bool old = p == TPosting::TakeBack;
  const Currency base = AmountFor(l.FieldByName("Qty_out"), p);
  const Currency q = old ? -base : base;
  OutFromStockFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Batch_id"),
                     l.FieldByName("Exp_date"), l.FieldByName("Unit_id"), AmountFor(l.FieldByName("Unit_qty"), p), q,
                     old);
  UpdateItemLedgerFromFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Trans_date"),
                             Currency{}, q, old);
}

// Indexes 2 and 3 are the goods and the tax in TestDecl's LineSums. Net_cost is left to
// CheckHeader, which also needs the discount and the extra cost.
void TTestDocument::RecomputeTotals(db::Dataset& h) {
  h.FieldByName("Items_cost").setAsCurrency(documents::Shown(Currency::fromDouble(LineTotals().Sums[2])));
  h.FieldByName("TaxAmount").setAsFloat(documents::Shown(Currency::fromDouble(LineTotals().Sums[3])).toDouble());
}

void TTestDocument::PostHeader(db::Dataset& h, TPosting p) {
  const bool old = p == TPosting::TakeBack;
  // A negative customer number skips the ledger, while 0 and above post. The callback and the test
  // refusal below run either way.
  if (IntFor(h.FieldByName("Cust_id"), p) >= 0) {
    const Currency net = AmountFor(h.FieldByName("Net_cost"), p);
    // Taking back negates the net in the same argument instead of using the other side, so 95 and
    // -95 cancel there.
    if (!UpdateCustLedgerF(&h.FieldByName("Cust_id"), &h.FieldByName("Trans_date"), old, old ? -net : net, Currency{}))
      RaiseError(ledgerError(), this);
  }
  if (MoreHeaderPosting()) MoreHeaderPosting()(*this, p);
  // Raised after the ledger call, and not while taking back, so a test can check that the unit of
  // work undoes postings already made.
  if (!old && Refusal() == TRefusal::AfterHeaderPosting)
    RaiseError(LangText("رفض تجريبي", "Refused after the posting"), this);
}

void TTestDocument::DocumentChanged() {
  if (HeaderJustSaved() && Saved()) Saved()(*this);
  // Waits until header and lines are both browsing, so nothing is half edited, and needs at least
  // two lines: a document with one line is not refused here.
  if (Refusal() == TRefusal::AfterHeaderWritten && Header().State() == db::DatasetState::Browse && Lines().Active() &&
      Lines().State() == db::DatasetState::Browse && HasDocument() && Lines().RecordCount() > 1)
    RaiseError(LangText("رفض تجريبي", "Refused after the posting"), this);
}

void TTestDocument::pickBatch() {
  db::Dataset& l = Lines();
  if (!l.Active() || l.IsEmpty()) return;
  const std::string item = l.FieldByName("Item_id").AsString();
  if (item.empty()) return;
  const int store = static_cast<int>(l.FieldByName("Store_id").AsInteger());
  const int unit = static_cast<int>(l.FieldByName("Unit_id").AsInteger());
  Currency price;
  // The picker may answer after this method has returned, so its callback holds this handle by
  // value instead of using the local line reference.
  auto later = Later(*this);
  const Currency stock = SelectItemStockBatch(
      [later](TUniFormSelectItemStock& picker, int result) {
        if (result != ui::mrOk) return;
        // Copied out of the picker first, because the deferred step below captures values and must
        // not depend on the picker still being there.
        const int batch = picker.SelBatch_id, exp = picker.SelExp_date;
        const Currency chosenPrice = picker.SelPrice;
        later([=](TDocumentScreen& f) {
          db::Dataset& lines = f.Lines();
          // The line may have left edit mode while the picker was open; one still being edited
          // keeps its other typed values.
          if (!lines.IsEditing()) lines.Edit();
          lines.FieldByName("Batch_id").setAsInteger(batch);
          lines.FieldByName("Exp_date").setAsInteger(exp);
          lines.FieldByName("Price").setAsCurrency(chosenPrice);
        });
      },
      store, item, false, unit, price, l.FieldByName("Exp_date"), l.FieldByName("Batch_id"));
  if (stock > Currency{}) l.FieldByName("Price").setAsCurrency(price);
}

// The action name may vary, but the screen key and print name must match those in TestDecl. The
// print routine produces no page; it records its keys in Prints for tests to compare.
void RegisterTestDocument(const std::string& actionName) {
  RegisterProc(actionName, [] { ShowDocumentScreen<TTestDocument>(true); });
  RegisterScreen("TestDocument", "Test document", "مستند تجريبي");
  RegisterPrint("PrintTestDocument", [](const db::Params& keys) { TTestDocument::Prints().push_back(keys); });
}
