// The item booking screen: declaration, customer, line entry, checks, reservations, totals
// and Convert.
#include "sales/ItemBooking.h"

#include <string>

#include "engines/stock/ItemChecks.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/ComboFillers.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/ConversionList.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/documents/DocumentMoneyFields.h"
#include "frame/documents/LineMoney.h"
#include "frame/documents/ItemColumn.h"
#include "frame/security/Permissions.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Panel.h"
#include "sales/BookingPosting.h"
#include "sales/OneDiscountLines.h"
#include "sales/SaleLineVat.h"
#include "sales/SaleLines.h"
#include "sales/SaleFromSource.h"
#include "sales/SaleMoney.h"
#include "sales/SalesDocParts.h"
#include "stock/BatchPicker.h"

namespace {

// The message numbers below point into the Fx list filled in the constructor, so both must change
// together: Messages.Posted = 15, for example, picks the text saying the booking was converted to
// a sales invoice.
TDocumentDecl BookingDecl() {
  TDocumentDecl s;
  s.FormName = "BookEdit";
  s.Caption = {"حجز أصناف", "  Items booking"};
  s.ScreenKey = "Book_Edit";
  // ListStatement spells out the same 9 in its SQL; the two have to agree or the list would show
  // other documents.
  s.Type = 9;
  s.Store = TDocumentStoreRule::Typed;
  s.Party = {"Cust_id", "Customers", "Cust_id", "Cust_Code", "Cust_name", "Cust_nameE", -1,
             {"رقم العميل", "Customer Code"}, {"اسم العميل", "Customer name"}};
  s.Locks.Posted = true;
  s.Messages.NotFound = 1;
  s.Messages.AlreadyDeleted = 4;
  s.Messages.Posted = 15;
  s.Messages.ConfirmDelete = 5;
  s.Messages.GotoPrompt = 112;
  s.Messages.BadDate = 6;
  s.PrintName = "PrintWebBooking";
  s.LineBatchFromStock = true;  // a typed batch is one of the store's: its expiry follows
  s.HeaderRule = documents::DiscountAndExtraRule();
  // Its money is kept as the sales invoice it becomes keeps it.
  s.Money = documents::SaleMoneyFields();
  s.LineSums = documents::MoneyLineSums(s.Money);
  s.NumberFields = {"Disc_b"};
  s.LineNumberFields = {"Disc_b"};
  return s;
}


}  // namespace

// Fx2 is a list of its own because its numbers 1, 4 and 5 already stand for other texts in Fx. Fx
// carries the refusals and prompts of entry, Fx2 the texts of the conversion.
TBookEdit::TBookEdit() : TDocumentScreen(BookingDecl()), Fx2("Fx2", "BookEdit") {
  Fx.SetItems({
      {1, "السجل المحدد غير موجود.", "The specified record not found."},
      {4, "هذه الحركة ملغاة من قبل. لا يمكن التعديل أو الإلغاء.", "This transaction already deleted. Can't edit or delete."},
      {5, "سيتم إلغاء الحركة رقم (@).", "Attempt to delete transaction number (@)."},
      {6, "تاريخ الحركة غير صحيح.", "Incorrect transaction date."},
      {7, "رقم العميل غير صحيح.", "Incorrect customer number."},
      {8, "العميل المحدد موقوف حالياً.", "The specified customer is currently suspended."},
      {9, "المندوب المحدد موقوف حالياً.", "The specified commissary is currently suspended."},
      {10, "نسبة أو قيمة الخصم غير صحيحة.", "Invalid discount percentage or amount."},
      {11, "رقم التشغيلة أو تاريخ الصلاحية غير صحيح.", "Either batch number or expire date incorrect."},
      {12, "وحدة القياس غير صحيحة.", "Incorrect measurement unit."},
      {13, "الكمية غير صحيحة.", "Invalid quantity."},
      {14, "السعر غير صحيح.", "Invalid price."},
      {15, "لا يمكن التعديل أو الإلغاء لأن هذه الحركة تم تحويلها لفاتورة مبيعات.",
       "Editing or deleteing is not allowed because this transaction is converted to sales invoice."},
      {16, "من فضلك أدخل رقم المخزن.", "please, Enter the Store No."},
      {112, "رقم الحجز", "Book no."},
      {113, "رقم العميل", "Customer Code"},
      {114, "اسم العميل", "Customer name"},
  });
  Fx2.SetItems({
      {1, "تم تحويل حجز الأصناف إلى الفاتورة رقم (@)", "Items booking record posted to invoice no. (@)"},
      {2, "سيتم تحويل حجز الأصناف رقم (@) إلى فاتورة مبيعات", "Will post Items booking record (@) to a sales invoice"},
      {4, "أدخل الرقم الدفتري", "Enter Book ID"},
      {5, "الرقم الدفتري مكرر", "Repeated book id"},
  });
  ui::Panel& p = HeaderPanel();
  add<ui::Label>("lblTitle", &p).Caption = ui::BiStr("سند حجز أصناف", "Items booking details");
  AddHeaderEdit("xStore_id", "Store_id", {"رقم المخزن", "Store no."}, 60).Filter = ui::KeyFilter::Digits;
  add<ui::LookupCombo>("xStoreName_", &p);
  AddHeaderEdit("edtSales_Trans_ID", "Sales_Trans_ID", {"رقم الفاتورة", "Invoice no. "}, 80).ReadOnly = true;
  customer_.Build(*this);
  add<ui::Label>("lblComm", &p).Caption = ui::BiStr("المندوب", "Commissary ");
  add<ui::LookupCombo>("xComm_id_", &p);
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks "}, 200);
  AddHeaderEdit("edtItems_cost", "Items_cost", {"الإجمالي", "Gross "}, 90).ReadOnly = true;
  AddHeaderEdit("edtDisc_a", "Disc_a", {"قيمة الخصم", "Disc. amount "}, 80);
  AddHeaderEdit("edtDisc_b", "Disc_b", {"نسبة الخصم", "Disc. percent "}, 60);
  AddHeaderEdit("edtExtra_cost", "Extra_cost", {"مصاريف إضافية", "Extra cost "}, 80);
  AddHeaderEdit("edtNet_cost", "Net_cost", {"الصافي", "Net Cost "}, 90).ReadOnly = true;
  AddHeaderEdit("edtTaxAmount", "TaxAmount", {"الضريبة", "Tax"}, 80).ReadOnly = true;  // the lines' tax
  // The rate in force, as on the sales invoice; each line charges its item's.
  AddHeaderEdit("edtTaxPercent", "TaxPercent", {"نسبة الضريبة", "Tax Percent"}, 60).ReadOnly = true;
  auto& post = add<ui::Button>("btnPost", &p);
  post.Caption = ui::BiStr("تحويل لفاتورة", "Convert to Inv");
  post.OnClick = [this] { ConvertToInvoice(); };

  db::Dataset& l = Lines();
  sales::AddLineDisplay(l, false);
  const TAppSetupDataRec* s = sales::Setup();
  const bool batches = s && s->UseExpireDate;
  sales::AddLineColumns(*this, batches,
                        {{"رقم التشغيلة", "Batch no."}, {"الخصم", "Disc.A"}, {"الخصم %", "Disc.%"}, {"الصافي", "Net"}});
  ui::DBGrid& g = Grid();
  // A line's VAT follows from its item and its money, as on the sales invoice.
  g.addColumn("TaxAmount", ui::BiStr("الضريبة", "Tax Amount"), 70).ReadOnly = true;
  g.addColumn("TaxPercent", ui::BiStr("نسبة الضريبة", "Tax Percent"), 60).ReadOnly = true;
  auto later = Later(*this);
  // Picking changes the line, so it follows the right to edit: a new booking needs none, a saved
  // one needs Edit on this screen's key, and a posted one refuses whoever asks.
  auto mayPick = [this] { return !IsPosted() && (IsNewDocument() || HasPermission(Decl().ScreenKey, "Edit")); };
  for (const char* col : {"Item_id", "ItemName"})
    SetLinePicker(col, [this, mayPick] {
      if (mayPick()) ItemColumnSpace();
    });
  SetLinePicker("UnitName", [this, later, mayPick] {
    if (mayPick()) sales::PickLineUnit(*this, later);
  });
  for (const char* col : {"Batch_id", "Exp_datestr"})
    SetLinePicker(col, [this, mayPick] {
      if (mayPick()) PickBatch();
    });
  sales::BindOneDiscountLines(*this, {.BatchCodes = true});
  // The discount's amount and percent follow each other and the goods, and the net follows
  // them, as on the sales invoice.
  headerGuard_ = sales::BindHeaderDiscount(*this, true, [this] { deriveNet(Header()); });

  if (auto* add = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1"))) add->OnClick = [this] { AddBooking(); };
  // A booking taken into a sales invoice keeps its lines.
  auto beforeEdit = l.BeforeEdit, beforeInsert = l.BeforeInsert, beforeDelete = l.BeforeDelete;
  // The handlers set earlier were copied first and are called from inside the new ones; assigning
  // without them would drop what they do. Abort leaves by exception, so the line does not go into
  // edit.
  l.BeforeEdit = [this, beforeEdit](db::Dataset& ds) {
    if (beforeEdit) beforeEdit(ds);
    if (linesLocked()) throw ui::Abort{};
  };
  l.BeforeInsert = [this, beforeInsert](db::Dataset& ds) {
    if (beforeInsert) beforeInsert(ds);
    if (linesLocked()) throw ui::Abort{};
  };
  // Here the lock is tested before the earlier handler, so nothing that handler does can happen
  // for a line that has to stay.
  l.BeforeDelete = [this, beforeDelete](db::Dataset& ds) {
    if (linesLocked()) throw ui::Abort{};
    if (beforeDelete) beforeDelete(ds);
  };
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
}

TBookEdit::~TBookEdit() = default;

void TBookEdit::OpenLookups() { sales::OpenStoreAndRepCombos(*this, stores_, comms_); }

// Lists the session's current store only, by date and then number. Deleted bookings appear only
// when Show_Del_Document is on; with no session module the store is 0 and deleted ones are hidden.
void TBookEdit::ListStatement(std::string& sql, db::Params& params) const {
  const TUniMainModule* m = UniMainModule();
  const bool showDeleted = m && m->SetupData && m->SetupData->Show_Del_Document;
  sql = std::string("SELECT * FROM Trans_a WHERE Trans_type = 9 AND Store_id = ?") + (showDeleted ? "" : " AND Deleted = 0") +
        " ORDER BY Trans_date, Trans_ID";
  params.emplace_back(m ? m->CurStore_id : 0);
}

// Runs with the flag raised so that zeroing the amounts one by one does not set off the discount
// rule on a half-filled header.
void TBookEdit::HeaderDefaults(db::Dataset& h) {
  *headerGuard_ = true;
  // Zero means not converted; linesLocked reads anything above it as an invoice number.
  h.FieldByName("Sales_Trans_ID").setAsInteger(0);
  for (const char* f : {"Items_cost", "Disc_a", "Disc_b", "Extra_cost", "Net_cost", "Amount"})
    h.FieldByName(f).setAsCurrency(Currency{});
  h.FieldByName("TaxAmount").setAsFloat(0);
  const TAppSetupDataRec* s = sales::Setup();
  h.FieldByName("TaxPercent").setAsFloat(s ? s->SalesTax.toDouble() : 0);
  *headerGuard_ = false;
}

// A line starts as a quantity of one in a unit holding one, with price and discounts at zero.
// Batch_id and Exp_date at 0 mean no batch yet, which CheckLine refuses for items that need one,
// and Qty_out stays 0 until CheckLine computes it.
void TBookEdit::LineDefaults(db::Dataset& l) {
  l.FieldByName("Qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  for (const char* f : {"Qty_in", "Qty_out", "Price", "Cost", "Disc_a", "Disc_b", "Profit"})
    l.FieldByName(f).setAsCurrency(Currency{});
  l.FieldByName("TaxAmount").setAsFloat(0);
  l.FieldByName("TaxPercent").setAsFloat(0);
  l.FieldByName("Batch_id").setAsInteger(0);
  l.FieldByName("Exp_date").setAsInteger(0);
}

// HasDocument comes first because the header field is only worth reading when there is a current
// booking. The lock rests on the invoice number alone, so it holds as soon as the header carries
// one.
bool TBookEdit::linesLocked() const {
  return HasDocument() && FieldInt(Header().FieldByName("Sales_Trans_ID")) > 0;
}

// ---------------------------------------------------------------------------------------
// Customer and display

void TBookEdit::DocumentChanged() {
  customer_.Show();
  // A booking with lines keeps its store: its reservations are in that store.
  const bool hasLines = HasDocument() && HasLines(CurrentKey());
  if (auto* store = dynamic_cast<ui::Edit*>(findComponent("xStore_id"))) store->ReadOnly = hasLines;
  // This blocks entry at the controls; the Before events on the line dataset still refuse changes
  // that reach it another way.
  if (linesLocked()) {
    LineBar().Enabled = false;
    Grid().ReadOnly = true;
  }
}

// ---------------------------------------------------------------------------------------
// Checks, reservations and totals

void TBookEdit::CheckHeader(db::Dataset& h) {
  // Store and date are checked first, then customer and representative, then the discount; the net
  // is derived last, from values that passed.
  sales::CheckStoreAndDate(h, Fx.GetItem(16), Fx.GetItem(6), this);
  sales::CheckCustomerAndRep(h, {Fx.GetItem(7), Fx.GetItem(8), Fx.GetItem(9)}, this);
  sales::CheckHeaderDiscount(h, Fx.GetItem(10), this, *headerGuard_);
  *headerGuard_ = true;
  deriveNet(h);
  *headerGuard_ = false;
}

void TBookEdit::deriveNet(db::Dataset& h) {
  // Items_cost is the lines' goods without their VAT; the header's VAT is the lines' after
  // its discount and the net holds it, rounded by the totals option, as in the invoice the
  // booking becomes.
  sales::WriteSaleTotals(h, sales::SaleTotals(h, MoneySums(), sales::SettingsRounding(), ""), "");
}

// Refuses in a fixed order, item, batch, unit, quantity, price, discount, and only then fills the
// derived fields, so Qty_out and the VAT are never worked out from a line that failed.
void TBookEdit::CheckLine(db::Dataset& l) {
  if (!CheckItemIdField(l.FieldByName("Item_id"), true)) throw ui::Abort{};
  if (!CheckCanSell(l.FieldByName("Item_id"), true)) throw ui::Abort{};
  const TAppSetupDataRec* s = sales::Setup();
  // The database is asked only when the settings use expiry dates, and an item whose Use_date is 0
  // passes without a batch. For the others both parts are required: batch 5 with expiry 0 is
  // refused.
  if (s && s->UseExpireDate &&
      sales::SessionDb().query("SELECT 1 FROM Items WHERE Item_id = ? AND Use_date <> 0", {l.FieldByName("Item_id").AsString()})
              .size() > 0 &&
      (FieldInt(l.FieldByName("Batch_id")) <= 0 || FieldInt(l.FieldByName("Exp_date")) <= 0))
    RaiseError(Fx.GetItem(11), this);
  if (FieldInt(l.FieldByName("Unit_id")) < 1) RaiseError(Fx.GetItem(12), this);
  const Currency qty = FieldMoney(l.FieldByName("Qty"));
  // At least one whole unit is needed: 0.5 is refused, 1.5 passes.
  if (qty < Currency::fromInt(1)) RaiseError(Fx.GetItem(13), this);
  if (FieldMoney(l.FieldByName("Price")) < Currency{}) RaiseError(Fx.GetItem(14), this);
  const Currency discB = FieldMoney(l.FieldByName("Disc_b"));
  // Both ends count: 0 and 100 pass, 101 does not.
  if (discB < Currency{} || discB > Currency::fromInt(100)) RaiseError(Fx.GetItem(10), this);
  // Must come before the multiplication below: a unit size of zero would otherwise reserve
  // nothing.
  if (FieldMoney(l.FieldByName("Unit_qty")) <= Currency{}) l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  // This is the quantity the reservation uses: Qty 3 with Unit_qty 12 gives 36. Halves round to
  // even.
  l.FieldByName("Qty_out").setAsCurrency(qty.mul(FieldMoney(l.FieldByName("Unit_qty")), db::Rounding::HalfEven));
  // The line carries the header's date because PostLine puts the line's Trans_date on the
  // reservation.
  l.FieldByName("Trans_date").setValue(Header().FieldByName("Trans_date").AsValue());
  // VAT by the rule of the sales invoice: the rate in force for a VAT item.
  sales::PriceSaleLineVat(l);
}

// Turns one line into one reservation on the session's stock. The same method books and takes
// back, so the fields are read through p and only the sign differs: a line with Qty_out 36 is sent
// as 36 when booked and as -36 when taken back.
void TBookEdit::PostLine(db::Dataset& l, TPosting p) {
  TTStock* stock = SessionStock();
  if (!stock) RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  sales::TBookingReservation r;
  r.Store_id = IntFor(l.FieldByName("Store_id"), p);
  r.Item_id = ValueFor(l.FieldByName("Item_id"), p).AsString();
  r.Batch_id = IntFor(l.FieldByName("Batch_id"), p);
  r.Exp_date = IntFor(l.FieldByName("Exp_date"), p);
  r.Unit_id = IntFor(l.FieldByName("Unit_id"), p);
  r.Unit_qty = AmountFor(l.FieldByName("Unit_qty"), p);
  r.Trans_date = IntFor(l.FieldByName("Trans_date"), p);
  const Currency q = AmountFor(l.FieldByName("Qty_out"), p);
  r.Qty_out = p == TPosting::TakeBack ? -q : q;
  r.Line = StockLineOf(l, false, p == TPosting::TakeBack);
  if (!sales::PostBookingReservation(*stock, r)) RaiseError(stock->ErrorMessage(), this);
}

// Items_cost has to be written while the flag is down, so the bound rule can move the discount: at
// 10 percent, goods going from 200 to 300 take it from 20 to 30. Raised afterwards, the flag keeps
// the net's own writes from starting the rule again.
void TBookEdit::RecomputeTotals(db::Dataset& h) {
  // The goods move the discount by its percent (the rule bound on Items_cost), then the net.
  h.FieldByName("Items_cost").setAsCurrency(documents::Shown(MoneySums().Goods));
  *headerGuard_ = true;
  deriveNet(h);
  *headerGuard_ = false;
}

// ---------------------------------------------------------------------------------------
// Grid keys

void TBookEdit::ItemColumnSpace() {
  db::Dataset& l = Lines();
  if (!l.Active() || IsDeleted() || IsPosted() || linesLocked()) return;
  // Only text in a line being edited counts as typed; on a line merely browsed the picker opens
  // even if an item is already there.
  const std::string text = l.IsEditing() ? l.FieldByName("Item_id").AsString() : std::string();
  if (text.empty()) {
    sales::PickLineItem(*this, Later(*this));
    return;
  }
  documents::TakeBatchCode(l, text);
}

void TBookEdit::PickBatch() {
  // The booking keeps its own price whichever batch it takes.
  if (!linesLocked()) sales::PickLineBatch(*this, Later(*this), false);
}

// ---------------------------------------------------------------------------------------
// Add and Convert

void TBookEdit::AddBooking() { sales::AddAfterLines(*this); }

void TBookEdit::ConvertToInvoice() {
  if (!HasDocument() || !HasLines(CurrentKey())) return;
  CheckAddPermission(sales::kSalesInvoiceKey);  // the conversion writes a sales invoice
  // The number is kept here for the question's text only; Convert reads the key again when the
  // answer arrives.
  const int id = CurrentKey().Trans_id;
  auto later = Later(*this);
  // The book id is asked as the conversion list asks it: the booking's own number is most
  // often some invoice's book number already.
  AskBookId(ReplaceStr(Fx2.GetItem(2), "@", std::to_string(id), rfReplaceAll), Fx2.GetItem(4), nullptr,
            [later](const std::string& book) {
              // The callback keeps no this: later passes the screen in when the step runs, and the
              // cast holds because later was made from this screen.
              later([book](TDocumentScreen& s) { static_cast<TBookEdit&>(s).Convert(book); });
            });
}

void TBookEdit::Convert(const std::string& book) {
  if (!HasDocument()) return;
  // Pending header changes are saved first, because the conversion is given only the store and
  // number and would not see values still being edited.
  if (Header().IsEditing()) Header().Post();
  const TDocumentKey k = CurrentKey();
  // Returns the new invoice's number. The three texts cover a repeated book id, a booking already
  // converted and one already deleted.
  const int invoice = sales::ConvertBookingToInvoice(k.Store_id, k.Trans_id, sales::BookIdOf(book),
                                                     {Fx2.GetItem(5), Fx.GetItem(15), Fx.GetItem(4)});
  OperationDone(ReplaceStr(Fx2.GetItem(1), "@", std::to_string(invoice), rfReplaceAll));
}

// The key registered here is the ScreenKey of BookingDecl, the one mayPick uses to ask for the
// Edit right, so the two spellings must stay the same.
void RegisterBookEdit() {
  RegisterProc("BookEdit", [] { ShowDocumentScreen<TBookEdit>(true); });
  RegisterScreen("Book_Edit", "Items booking details", "سند حجز أصناف");
}
