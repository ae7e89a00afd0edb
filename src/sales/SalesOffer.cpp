// The sales offer screen: declaration, customer, rules, checks, totals and cancel.
#include "sales/SalesOffer.h"

#include <string>

#include "engines/stock/ItemChecks.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/ComboFillers.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Panel.h"
#include "sales/OneDiscountLines.h"
#include "sales/SalesDocParts.h"
#include "sales/SaleMoney.h"

namespace {

// The table, key and message settings that the document frame runs this screen by. The numbers
// under Messages are those of the texts the constructor gives to Fx, so a text renumbered there
// has to be renumbered here too.
TDocumentDecl OfferDecl() {
  TDocumentDecl s;
  s.FormName = "OfferEdit";
  s.Caption = {"عروض الأسعار", "  Sales offers"};
  s.ScreenKey = "Offer_Edit";
  s.HeaderTable = "Offers_a";
  s.LineTable = "Offers_b";
  s.TypeField.clear();
  s.Store = TDocumentStoreRule::Typed;
  s.Party = {"Cust_id", "Customers", "Cust_id", "Cust_Code", "Cust_name", "Cust_nameE", -1,
             {"رقم العميل", "Customer code"}, {"اسم العميل", "Customer name"}};
  // For an offer, posted means converted to an invoice, as message 16 tells the user.
  s.Locks.Posted = true;
  s.Messages.NotFound = 1;
  s.Messages.AlreadyDeleted = 11;
  s.Messages.Posted = 16;
  s.Messages.ConfirmDelete = 12;
  s.Messages.GotoPrompt = 112;
  s.Messages.BadDate = 2;
  s.OtherDateFields = {"Valid_end"};
  s.LineItemField.clear();  // an offer moves no stock
  s.PrintName = "PrintRep441";
  s.HeaderRule = documents::DiscountAndExtraRule();
  return s;
}


}  // namespace

TOfferEdit::TOfferEdit() : TDocumentScreen(OfferDecl()) {
  Fx.SetItems({
      {1, "السند المحدد غير موجود.", "Specified voucher not found."},
      {2, "تاريخ الحركة غير صحيح.", "Invalid transaction date."},
      {3, "رقم العميل غير صحيح.", "Invalid customer number."},
      {4, "العميل المحدد موقوف حالياً.", "The specified customer is currently suspended."},
      {5, "المندوب المحدد موقوف حالياً.", "The specified commissary is currently suspended."},
      {6, "نسبة أو قيمة الخصم غير صحيحة.", "Invalid discount percentage or amount."},
      {7, "قيمة المصاريف الإضافية غير صحيحة.", "Invalid extra Cost value."},
      {8, "وحدة القياس غير صحيحة.", "Invalid measurement unit."},
      {9, "الكمية غير صحيحة.", "Invalid quantity."},
      {10, "السعر غير صحيح.", "Invalid price."},
      {11, "لا يمكن تعديل أو إلغاء سجل ملغي.", "Can't edit or deleted a deleted record."},
      {12, "سيتم إلغاء الحركة رقم (@).", "Attempt to delete transaction number (@)."},
      {16, "تم تحويل هذا العرض إلى فاتورة ولا يمكن تعديله أو إلغاؤه",
       "This offer converted to an invoice and can't be edited or deleted"},
      {19, "من فضلك أدخل رقم المخزن.", "please, Enter The Store No."},
      {112, "رقم العرض", "Offer no."},
      {113, "رقم العميل", "Customer code"},
      {114, "اسم العميل", "Customer name"},
  });
  ui::Panel& p = HeaderPanel();
  AddHeaderEdit("xStore_id", "Store_id", {"رقم المخزن", "Store no."}, 60).Filter = ui::KeyFilter::Digits;
  add<ui::LookupCombo>("xStoreName_", &p);
  AddHeaderEdit("edtInvoice_id", "Invoice_id", {"رقم الفاتورة", "Invoice no."}, 80).ReadOnly = true;
  customer_.Build(*this);
  add<ui::Label>("lblComm", &p).Caption = ui::BiStr("المندوب", "Commissary ");
  add<ui::LookupCombo>("xComm_id_", &p);
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks "}, 200);
  AddHeaderEdit("edtValid_end", "Valid_end", {"صالح حتى تاريخ", "Valid up to date "}, 90);
  AddHeaderEdit("edtItems_cost", "Items_cost", {"الإجمالي", "Gross "}, 90).ReadOnly = true;
  AddHeaderEdit("edtDisc_a", "Disc_a", {"قيمة الخصم", "Disc. amount "}, 80);
  AddHeaderEdit("edtDisc_b", "Disc_b", {"نسبة الخصم", "Disc. percent "}, 60);
  AddHeaderEdit("edtExtra_cost", "Extra_cost", {"مصاريف إضافية", "Extra cost "}, 80);
  AddHeaderEdit("edtNet_cost", "Net_cost", {"الصافي", "Net Cost "}, 90).ReadOnly = true;

  db::Dataset& l = Lines();
  sales::AddLineDisplay(l, true);
  sales::AddLineColumns(*this, false, {{}, {"الخصم", "Disc.A"}, {"الخصم %", "Disc.%"}, {"الصافي", "Net"}});
  auto later = Later(*this);
  // A new offer may be picked into by whoever opened it; a saved one needs the Edit permission of
  // this screen key. The test runs at each pick, so it follows the document shown at that moment.
  auto mayPick = [this] { return IsNewDocument() || HasPermission(Decl().ScreenKey, "Edit"); };
  for (const char* col : {"Item_id", "ItemName"})
    SetLinePicker(col, [this, later, mayPick] {
      if (mayPick()) sales::PickLineItem(*this, later);
    });
  SetLinePicker("UnitName", [this, later, mayPick] {
    if (mayPick()) sales::PickLineUnit(*this, later);
  });
  sales::BindOneDiscountLines(*this, {.PriceMovesPercent = true});
  // The flag is shared with the header discount's field handlers. While it is true they leave the
  // other discount field alone, so code here raises it around its own writes to the header and
  // lowers it afterwards.
  headerGuard_ = sales::BindHeaderDiscount(*this, true);

  if (auto* add = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1"))) add->OnClick = [this] { AddOffer(); };
  // The handlers already on the dataset are kept and called from the new ones. These lines must
  // stay below the calls that set up the lines, or handlers set there would replace the ones given
  // here.
  auto beforeDelete = l.BeforeDelete, beforePost = l.BeforePost;
  l.BeforeDelete = [this, beforeDelete](db::Dataset& ds) {
    // Tells RecomputeTotals that the next total comes from a deleted line.
    deletingLine_ = true;
    if (beforeDelete) beforeDelete(ds);
  };
  l.BeforePost = [this, beforePost](db::Dataset& ds) {
    // A delete that was refused leaves the flag raised, so a line save lowers it before the totals
    // are worked out again.
    deletingLine_ = false;
    if (beforePost) beforePost(ds);
  };
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
}

TOfferEdit::~TOfferEdit() = default;

void TOfferEdit::OpenLookups() { sales::OpenStoreAndRepCombos(*this, stores_, comms_); }

void TOfferEdit::HeaderDefaults(db::Dataset& h) {
  *headerGuard_ = true;
  const TUniMainModule* m = UniMainModule();
  // Without setup data an offer is valid for 7 days: one dated 3 March runs to 10 March.
  // Trans_date is read here, so it has to be filled before these defaults run.
  const int days = m && m->SetupData ? m->SetupData->Valid_days : 7;
  h.FieldByName("Valid_end").setAsInteger(IncDayInt(FieldInt(h.FieldByName("Trans_date")), days));
  // Written under the guard, so that zeroing the amount and the percent sets off no coupling
  // between them.
  for (const char* f : {"Items_cost", "Disc_a", "Disc_b", "Extra_cost", "Net_cost"}) h.FieldByName(f).setAsCurrency(Currency{});
  *headerGuard_ = false;
}

void TOfferEdit::LineDefaults(db::Dataset& l) {
  l.FieldByName("Posted").setAsInteger(0);
  // The zeros are starting values, not valid ones: CheckLine refuses a line whose Qty or Price is
  // still 0, and turns a Unit_qty of 0 into 1.
  for (const char* f : {"Qty", "Unit_qty", "Price", "Disc_a", "Disc_b"}) l.FieldByName(f).setAsCurrency(Currency{});
}

// ---------------------------------------------------------------------------------------
// Customer

void TOfferEdit::DocumentChanged() {
  customer_.Show();
  // The store of an offer with lines stays.
  if (auto* store = dynamic_cast<ui::Edit*>(findComponent("xStore_id"))) store->ReadOnly = HasDocument() && HasLines(CurrentKey());
}

// ---------------------------------------------------------------------------------------
// Checks

void TOfferEdit::CheckHeader(db::Dataset& h) {
  // The checks come before the totals, so a refused header is left without new figures.
  sales::CheckStoreAndDate(h, Fx.GetItem(19), Fx.GetItem(2), this);
  sales::CheckCustomerAndRep(h, {Fx.GetItem(3), Fx.GetItem(4), Fx.GetItem(5)}, this);
  sales::CheckHeaderDiscount(h, Fx.GetItem(6), this, *headerGuard_);
  const Currency discA = FieldMoney(h.FieldByName("Disc_a"));
  // Zero is allowed; only a negative extra cost is refused.
  if (FieldMoney(h.FieldByName("Extra_cost")) < Currency{}) RaiseError(Fx.GetItem(7), this);
  // An offer's lines carry no VAT: its net is its goods less the discount plus the extra
  // cost, each at the shown decimals.
  (void)discA;
  documents::TLineSums sums;
  // Gross and goods are the same figure because line discounts are already off in Items_cost. With
  // goods of 1000, a discount of 50 and an extra cost of 20, the net is 970.
  sums.Gross = sums.Goods = FieldMoney(h.FieldByName("Items_cost"));
  const documents::TDocumentTotals t = sales::SaleTotals(h, sums, {}, "");
  *headerGuard_ = true;
  const std::pair<const char*, Currency> figures[] = {{"Disc_a", t.Discount}, {"Extra_cost", t.Extra}, {"Net_cost", t.Net}};
  // A field is written only when its value differs, so an unchanged header is not touched again.
  // The null test is separate because a null field could otherwise pass for a total of zero and
  // stay null.
  for (const auto& [field, value] : figures)
    if (FieldMoney(h.FieldByName(field)) != value || h.FieldByName(field).IsNull()) h.FieldByName(field).setAsCurrency(value);
  *headerGuard_ = false;
}

// Runs the line's checks from the item to the discount and stops at the first that fails. The two
// item checks report by their result, so a false one is turned into an Abort here; the others
// raise a text from Fx.
void TOfferEdit::CheckLine(db::Dataset& l) {
  if (!CheckItemIdField(l.FieldByName("Item_id"), true)) throw ui::Abort{};
  if (!CheckCanSell(l.FieldByName("Item_id"), true)) throw ui::Abort{};
  if (FieldInt(l.FieldByName("Unit_id")) <= 0) RaiseError(Fx.GetItem(8), this);
  if (FieldMoney(l.FieldByName("Qty")) <= Currency{}) RaiseError(Fx.GetItem(9), this);
  if (FieldMoney(l.FieldByName("Price")) <= Currency{}) RaiseError(Fx.GetItem(10), this);
  const Currency discB = FieldMoney(l.FieldByName("Disc_b"));
  // Both ends are allowed: 100 percent gives the goods away.
  if (discB < Currency{} || discB > Currency::fromInt(100)) RaiseError(Fx.GetItem(6), this);
  // A missing or non-positive unit quantity is repaired rather than refused, so the line counts as
  // one base unit per unit.
  if (FieldMoney(l.FieldByName("Unit_qty")) <= Currency{}) l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
}

// Sums the stored lines, not the rows on screen, so the line has to be saved or deleted before
// this runs. Two pieces at 50 less 5 and one at 10 give 100.
void TOfferEdit::RecomputeTotals(db::Dataset& h) {
  const TDocumentKey k = CurrentKey();
  const auto r = sales::QueryOrRaise("SELECT SUM(Qty * (Price - Disc_a)) FROM Offers_b WHERE Store_id = ? AND Trans_id = ?",
                              {k.Store_id, k.Trans_id});
  // After a line save the header's discount amount stays; after a delete it follows the
  // percent.
  const bool keepAmount = !deletingLine_;
  // Read first, then cleared: the flag serves one recompute, and a later one counts as a line save
  // again.
  deletingLine_ = false;
  // The guard decides what the new Items_cost does to the discount. Take 10 percent of 1000, which
  // is 100: when a saved line lifts the goods to 1200 the amount stays 100, but when a delete
  // brings them down to 800 it becomes 80.
  if (keepAmount) *headerGuard_ = true;
  h.FieldByName("Items_cost").setAsCurrency(ValueMoney(r.scalar()).rounded(4, db::Rounding::HalfEven));
  if (keepAmount) *headerGuard_ = false;
}

// ---------------------------------------------------------------------------------------
// Add and cancel

void TOfferEdit::AddOffer() { sales::AddAfterLines(*this); }

void TOfferEdit::CancelDocument(const TDocumentKey& key) {
  // An offer moves nothing: it is marked cancelled through its save rules, so a customer
  // or representative suspended since refuses it.
  const auto o = sales::QueryOrRaise("SELECT Cust_id, Comm_id FROM Offers_a WHERE Store_id = ? AND Trans_id = ?",
                              {key.Store_id, key.Trans_id});
  // No such offer: there is nothing to cancel and no error is raised.
  if (o.empty()) return;
  // A null customer becomes -1 and goes through the same lookup as a real one.
  const int cust = o.rows[0][0].isNull() ? -1 : static_cast<int>(o.rows[0][0].AsInteger());
  const auto c = sales::QueryOrRaise("SELECT Is_Active FROM Customers WHERE Cust_id = ?", {cust});
  // A customer that is missing, has no Is_Active value or is inactive refuses the cancel.
  if (c.empty() || c.rows[0][0].isNull() || c.rows[0][0].AsInteger() == 0) RaiseError(Fx.GetItem(4), this);
  const int comm = ValueInt(o.rows[0][1]);
  // The representative is optional and tested the other way round: only a row found with Is_active
  // = 0 refuses, so an id of 0 or one without a row passes.
  if (comm > 0 && sales::QueryOrRaise("SELECT COUNT(*) FROM Commissary WHERE Comm_id = ? AND Is_active = 0", {comm})
                          .scalar()
                          .AsInteger() > 0)
    RaiseError(Fx.GetItem(5), this);
  // The row stays in Offers_a with its number and is only flagged; User_id now names the user who
  // cancelled it. The lines in Offers_b are not touched.
  auto r = sales::SessionDb().exec("UPDATE Offers_a SET Deleted = 1, User_id = ? WHERE Store_id = ? AND Trans_id = ?",
                             {SessionUserId(), key.Store_id, key.Trans_id});
  if (!r) RaiseDatabaseError(r.error, {});
}

// The procedure name and the screen key must match FormName and ScreenKey in OfferDecl, since the
// picker's permission test asks by that same key.
void RegisterOfferEdit() {
  RegisterProc("OfferEdit", [] { ShowDocumentScreen<TOfferEdit>(true); });
  RegisterScreen("Offer_Edit", "Sales Offer details", "عروض الأسعار");
}
