// The vendor price offer screen: declaration, messages, header and line rules, the
// effective unit cost, totals, the import of a request, delete.
#include "purchasing/VendorOffer.h"

#include <string>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/CalendarForm.h"
#include "frame/documents/DocumentAmounts.h"
#include "frame/documents/DocumentMoney.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Panel.h"
#include "purchasing/PurchaseOfferSearches.h"

namespace {

// The declaration and RegisterScreen must use the same key, so both take it from here.
const char* const kKey = "Offer_Purchase_Edit";

// Describes the offer to the document base class: its tables, party, locks, messages and print.
// The message numbers are keys into the Fx list filled by the constructor, so a number changed in
// one place must change in the other.
TDocumentDecl VendorOfferDecl() {
  TDocumentDecl s;
  s.FormName = "OfferPurchaseEdit";
  s.Caption = {"عروض أسعار مشتريات", "Purchase Offer details"};
  s.ScreenKey = kKey;
  s.Opener = TDocumentOpener::SingleWindow;
  s.HeaderTable = "Purchase_Offers_a";
  s.LineTable = "Purchase_Offers_b";
  s.StoreField.clear();  // offers belong to no store
  s.TypeField.clear();
  s.Party = {"Vendor_ID", "Vendors", "Vendor_id", "Vendor_Code", "Vendor_name", "Vendor_nameE", -1,
             {"رقم المورد", "Vendor code"}, {"اسم المورد", "Vendor name"}};
  s.Locks.Posted = true;
  s.Locks.StoreFixedOnceLines = false;
  s.Messages.NotFound = 1;
  s.Messages.AlreadyDeleted = 11;
  s.Messages.Posted = 16;
  s.Messages.ConfirmDelete = 12;
  s.Messages.GotoPrompt = 112;
  s.Messages.GotoDatePrompt = 115;
  s.LineItemField.clear();  // an offer moves no stock
  s.PrintName = "PrintRep463";
  s.PrintKeys = {"Trans_id"};
  s.HeaderRule = documents::DiscountAndExtraRule();
  return s;
}


}  // namespace

// Spreads the price paid for the ordered units over ordered and bonus units together. A cost of 10
// with a discount of 1, quantity 10 and bonus 2 gives 9 x 10 / 12 = 7.5 for each unit received.
Currency OfferItemCost(Currency Cost, Currency Disc_a, Currency Qty, Currency Bonus_Qty) {
  // The product of two 64-bit raw amounts can exceed 64 bits, hence the 128-bit arithmetic. The
  // scale of Qty cancels against that of units, so the quotient is again a raw amount on the scale
  // of Cost.
  const __int128 units = static_cast<__int128>(Qty.raw()) + Bonus_Qty.raw();
  // Also keeps the division below from dividing by zero.
  if (units <= 0) return Currency{};
  // (Cost - Disc_a) x Qty / (Qty + Bonus), exact until the one rounding at the end.
  const __int128 num = static_cast<__int128>(Cost.raw() - Disc_a.raw()) * Qty.raw();
  // C++ division cuts towards zero and the remainder takes the sign of num, so the rounding below
  // works on the remainder's absolute value and moves q away from zero.
  __int128 q = num / units;
  const __int128 r = num % units;
  const __int128 twice = (r < 0 ? -r : r) * 2;
  // Exact halves go to the even neighbour: 5 / 2 stays at 2, while 7 / 2 goes from 3 to 4.
  // Anything above a half moves one step away from zero.
  if (twice > units || (twice == units && (q % 2 != 0))) q += num < 0 ? -1 : 1;
  return Currency::fromRaw(static_cast<int64_t>(q));
}

// Only the amount discount is passed on. The percent is left out because lineDiscount already
// keeps it in step with Disc_a, and counting both would take the discount twice.
documents::TLineMoney OfferLineMoney(Currency Qty, Currency Cost, Currency Disc_a) {
  documents::TLineMoney l;
  l.Qty = Qty;
  l.Price = Cost;
  l.Disc_a = Disc_a;
  return l;
}

documents::TDocumentTotals OfferTotals(Currency Items_cost, Currency Disc_a, Currency Extra_cost) {
  documents::THeaderMoney h;
  h.Discount = Disc_a;
  h.Extra = Extra_cost;
  documents::TLineSums lines;
  // Items_cost is already net of the line discounts, since RecomputeTotals stores the Goods sum
  // there. Gross and goods are therefore the same figure here, and only the header's discount and
  // extra cost remain to be applied.
  lines.Gross = lines.Goods = Items_cost;
  return documents::DocumentTotals(lines, h);
}

// Builds the header boxes and the grid, then ties field changes to the discount couplings. The
// handlers run for values set by code as well as typed ones, which is why busy_ guards them.
TOfferPurchaseEdit::TOfferPurchaseEdit() : TPurchaseItemLines(VendorOfferDecl()) {
  Fx.SetItems({
      {1, "السند المحدد غير موجود.", "Specified voucher not found."},
      {3, "رقم المورد غير صحيح.", "Invalid Vendor number."},
      {4, "التعامل مع هذا المورد موقوف حاليا.", "The specified vendor is currently suspended."},
      {6, "نسبة أو قيمة الخصم غير صحيحة.", "Invalid discount percentage or amount."},
      {7, "قيمة المصاريف الإضافية غير صحيحة.", "Invalid extra Cost value."},
      {8, "وحدة القياس غير صحيحة.", "Invalid measurement unit."},
      {9, "الكمية غير صحيحة.", "Invalid quantity."},
      {10, "سعر الشراء غير صحيح.", "Invalid purchase price."},
      {11, "لايمكن تعديل أو إلغاء سجل ملغي.", "Can't edit or deleted a deleted record."},
      {12, "سيتم إلغاء الحركة رقم (@).", "Attempt to delete transaction number (@)."},
      {16, "تم تحويل هذا العرض إلى طلب شراء ولا يمكن تعديله أو إلغاؤه",
       "This offer converted to an purchase order and can't be edited or deleted"},
      {112, "رقم العرض", "Offer no."},
      {113, "رقم المورد", "Vendor code"},
      {114, "اسم المورد", "Vendor name"},
      {115, "تاريخ العرض", "Offer date"},
      {117, "تمت عملية الاستيراد بنجاح.", "Import operation completed successfully."},
      {118, "فشلت عملية الاستيراد", "Import operation failed"},
      {119, "رقم طلب عرض أسعار المشتريات غير صحيح", "Invalid purchase prices offer request number"},
      {120, "هذا العرض تابع لطلب عرض آخر.", "This offer follow another offer requset."},
      {121, "الصنف موجود مسبقا.", "Item  already exist."},
      {122, "لا يمكن حذف هذا السجل لوجود بيانات مرتبطة به.", "You can't delete this record it has related data."},
  });
  // Read-only because the date is derived: HeaderDefaults sets it on a new offer, and the calendar
  // handler below moves it with the offer date.
  AddHeaderEdit("edtValid_end", "Valid_end", {"صالح حتى", "Valid until"}, 110).ReadOnly = true;
  AddVendorBox(true);
  AddHeaderEdit("edtInvoice_id", "Invoice_id", {"رقم الطلب", "Order No."}, 80).ReadOnly = true;
  AddHeaderEdit("edtP_Offer_Req_ID", "P_Offer_Req_ID", {"رقم طلب العرض", "Offer request no."}, 80).ReadOnly = true;
  AddHeaderEdit("edtItems_cost", "Items_cost", {"الإجمالي", "Gross"}, 90).ReadOnly = true;
  AddHeaderEdit("edtDisc_a", "Disc_a", {"قيمة الخصم", "Discount"}, 80);
  AddHeaderEdit("edtDisc_b", "Disc_b", {"نسبة الخصم", "Discount %"}, 60);
  AddHeaderEdit("edtExtra_cost", "Extra_cost", {"مصاريف إضافية", "Extra cost"}, 80);
  AddHeaderEdit("edtNet_cost", "Net_cost", {"الصافي", "Net cost"}, 90).ReadOnly = true;
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks"}, 250);
  auto& import = add<ui::Button>("btnImport", &HeaderPanel());
  import.setCaption("استيراد طلب عرض", "Import");
  import.OnClick = [this] { ImportPurchOfferRequestItems(); };
  // The calendar's date also moves the validity; a typed date does not.
  if (auto* date = dynamic_cast<ui::DBEdit*>(findComponent("edtTrans_date")))
    date->OnButtonClick = [this] {
      if (!Header().Active()) return;
      // The calendar answers after this handler has returned, so the form is reached through Later
      // and not through this.
      auto later = Later(*this);
      ShowCalendar(
          [later](TTUniFormCalendar& cal, int result) {
            if (result != ui::mrOk || cal.SelDate == 0) return;
            const int picked = cal.SelDate;
            later([picked](TDocumentScreen& f) {
              // The document date is set first and read back for the validity, so Valid_end counts
              // from the date the header really holds. With Valid_days at 15, picking 10 March
              // gives 25 March.
              f.SetDocumentDate(picked);
              const TUniMainModule* m = UniMainModule();
              const int days = m && m->SetupData ? m->SetupData->Valid_days : 0;
              db::Dataset& h = f.Header();
              h.FieldByName("Valid_end").setAsInteger(IncDayInt(FieldInt(h.FieldByName("Trans_date")), days));
            });
          },
          false, 0);
    };

  ui::DBGrid& g = Grid();
  g.addColumn("Item_id", ui::BiStr("رقم الصنف", "Item code"), 90);
  g.addColumn("ItemName", ui::BiStr("اسم الصنف", "Item name"), 200).ReadOnly = true;
  g.addColumn("Unit_id", ui::BiStr("رقم الوحدة", "Unit no"), 50);
  g.addColumn("UnitName", ui::BiStr("الوحدة", "Unit"), 70).ReadOnly = true;
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
  g.addColumn("Bonus_Qty", ui::BiStr("البونص", "Bonus"), 60);
  g.addColumn("Cost", ui::BiStr("سعر شراء الوحدة", "P. Unit Price"), 80);
  g.addColumn("Price", ui::BiStr("سعر بيع الوحدة", "S. Unit Price"), 80);
  g.addColumn("Disc_a", ui::BiStr("خصم قيمة", "Disc.A"), 60);
  g.addColumn("Disc_b", ui::BiStr("خصم %", "Disc.%"), 60);
  g.addColumn("Gross", ui::BiStr("الإجمالي", "Gross"), 80).ReadOnly = true;
  SetLinePicker("Item_id", [this] { PickItem(); });
  SetLinePicker("ItemName", [this] { PickItem(); });
  // Quantity becomes 1 only when the entered code exists in Items, so an unknown code leaves the
  // quantity alone. The check comes after EnterItem and reads the code from the line again.
  OnLineField("Item_id", [this](db::Field& f) {
    if (busy_) return;
    EnterItem(f, 0);
    if (!Lines().FieldByName("Item_id").AsString().empty() &&
        BuyingQuery("SELECT COUNT(*) FROM Items WHERE Item_id = ?", {Lines().FieldByName("Item_id").AsString()})
                .scalar()
                .AsInteger() > 0)
      Lines().FieldByName("Qty").setAsInteger(1);
  });
  OnLineField("Unit_id", [this](db::Field& f) {
    // Numbers below 1 are ignored while typing; CheckLine refuses them on save.
    if (FieldInt(f) >= 1) EnterUnit(f);
  });
  // A change of Disc_b recalculates the amount; a change of any of the other three recalculates
  // the percent.
  for (const char* name : {"Disc_a", "Cost", "Qty", "Disc_b"})
    OnLineField(name, [this](db::Field& f) { lineDiscount(f); });
  // Items_cost is listed too, so that a new goods total can carry the discount amount along with
  // the percent.
  for (const char* name : {"Disc_a", "Disc_b", "Items_cost"})
    OnHeaderField(name, [this](db::Field& f) { headerDiscount(f); });
  if (auto* b = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1"))) b->OnClick = [this] { AddDocument(); };
  // The handler set earlier is kept and called first. The flag then tells the next RecomputeTotals
  // that it runs because of a deletion.
  auto beforeDelete = Lines().BeforeDelete;
  Lines().BeforeDelete = [this, beforeDelete](db::Dataset& ds) {
    if (beforeDelete) beforeDelete(ds);
    deletingLine_ = true;
  };
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
}

void TOfferPurchaseEdit::OpenLookups() {
  db::Dataset& l = Lines();
  // ItemName marks that the calculated fields were already added, so a second call adds nothing
  // twice.
  if (l.FindField("ItemName")) return;
  // Gross has to exist before AddLineNames, whose callback fills it for each line from quantity,
  // cost and the amount discount.
  l.AddCalcField("Gross", db::FieldType::Currency, 0);
  AddLineNames([](db::Dataset& ds) {
    ds.FieldByName("Gross").setAsCurrency(documents::LineGoods(OfferLineMoney(
        FieldMoney(ds.FieldByName("Qty")), FieldMoney(ds.FieldByName("Cost")), FieldMoney(ds.FieldByName("Disc_a")))));
  });
}

// Cancelled offers stay in the table with Deleted = 1 and are listed only when the settings say
// so. Without loaded settings they are hidden.
void TOfferPurchaseEdit::ListStatement(std::string& sql, db::Params&) const {
  const TUniMainModule* m = UniMainModule();
  sql = m && m->SetupData && m->SetupData->Show_Del_Document
            ? "SELECT * FROM Purchase_Offers_a ORDER BY Trans_id"
            : "SELECT * FROM Purchase_Offers_a WHERE Deleted = 0 ORDER BY Trans_id";
}

void TOfferPurchaseEdit::HeaderDefaults(db::Dataset& h) {
  const TUniMainModule* m = UniMainModule();
  const int days = m && m->SetupData ? m->SetupData->Valid_days : 0;
  // Needs Trans_date to be filled already. Without loaded settings the offer is valid only until
  // its own date.
  h.FieldByName("Valid_end").setAsInteger(IncDayInt(FieldInt(h.FieldByName("Trans_date")), days));
  for (const char* f : {"Items_cost", "Disc_a", "Disc_b", "Extra_cost", "Net_cost"})
    h.FieldByName(f).setAsCurrency(Currency{});
}

void TOfferPurchaseEdit::LineDefaults(db::Dataset& l) {
  // The zero quantity and cost are starting values that CheckLine refuses, so a new line can't be
  // saved until both are entered.
  l.FieldByName("Posted").setAsInteger(0);
  for (const char* f : {"Qty", "Bonus_Qty", "Cost", "Price", "Disc_a", "Disc_b", "Item_Cost"})
    l.FieldByName(f).setAsCurrency(Currency{});
}

// ---------------------------------------------------------------------------------------
// Discount couplings

void TOfferPurchaseEdit::headerDiscount(db::Field& changed) {
  // Writing one discount field fires the handler of the other. The flag stops that echo, which
  // would otherwise recalculate the value just typed from its rounded partner.
  if (busy_) return;
  db::Dataset& h = Header();
  const Currency items = FieldMoney(h.FieldByName("Items_cost"));
  // Without goods there is no base for a percent, so both fields stay as entered and CheckHeader
  // judges them on save.
  if (items <= Currency{}) return;
  busy_ = true;
  // An amount of 30 on goods of 200 gives 15 percent. In the other branch, entered when the
  // percent or the goods total changed, the percent holds and the amount follows: 10 percent is 20
  // on 200 and 30 on 300.
  if (ui::SameTextCI(changed.Name(), "Disc_a"))
    h.FieldByName("Disc_b").setAsCurrency(documents::PercentOf(FieldMoney(h.FieldByName("Disc_a")), items));
  else
    h.FieldByName("Disc_a").setAsCurrency(documents::AmountOf(FieldMoney(h.FieldByName("Disc_b")), items));
  busy_ = false;
}

void TOfferPurchaseEdit::lineDiscount(db::Field& changed) {
  if (busy_) return;
  db::Dataset& l = Lines();
  const Currency cost = FieldMoney(l.FieldByName("Cost"));
  // Both a price and a quantity are needed before the two discounts are coupled.
  if (cost <= Currency{} || FieldMoney(l.FieldByName("Qty")) <= Currency{}) return;
  busy_ = true;
  // The discount is per unit and relates to Cost, not to the line's total. At a cost of 50,
  // entering 10 percent gives an amount of 5; lowering the cost to 40 afterwards keeps the 5 and
  // makes it 12.5 percent.
  if (ui::SameTextCI(changed.Name(), "Disc_b"))
    l.FieldByName("Disc_a").setAsCurrency(documents::AmountOf(FieldMoney(l.FieldByName("Disc_b")), cost));
  else
    l.FieldByName("Disc_b").setAsCurrency(documents::PercentOf(FieldMoney(l.FieldByName("Disc_a")), cost));
  busy_ = false;
}

// ---------------------------------------------------------------------------------------
// Checks

void TOfferPurchaseEdit::CheckHeader(db::Dataset& h) {
  // An empty vendor gives an empty result without a query, so it ends in the same message as an
  // unknown number.
  const db::Field& vendor = h.FieldByName("Vendor_ID");
  const auto v = vendor.IsNull() ? db::QueryResult{}
                                 : BuyingQuery("SELECT Is_active FROM Vendors WHERE Vendor_id = ?", {vendor.AsValue()});
  if (v.rows.empty()) RaiseError(Fx.GetItem(3), this);
  // A null Is_active counts as suspended.
  if (v.rows[0][0].isNull() || v.rows[0][0].AsInteger() == 0) RaiseError(Fx.GetItem(4), this);
  const Currency items = FieldMoney(h.FieldByName("Items_cost"));
  const Currency discA = FieldMoney(h.FieldByName("Disc_a")), discB = FieldMoney(h.FieldByName("Disc_b"));
  // On an offer without goods, any percent above 0 or an amount above 1 is refused. Net and
  // percent are reset before the message.
  if (items <= Currency{} && (discB > Currency{} || discA > Currency::fromInt(1))) {
    busy_ = true;
    h.FieldByName("Net_cost").setAsCurrency(Currency{});
    h.FieldByName("Disc_b").setAsCurrency(Currency{});
    // Cleared before the error is raised, because raising leaves the method and the couplings
    // would stay switched off.
    busy_ = false;
    RaiseError(Fx.GetItem(6), this);
  }
  if (discB < Currency{} || discB > Currency::fromInt(100)) RaiseError(Fx.GetItem(6), this);
  const Currency extra = FieldMoney(h.FieldByName("Extra_cost"));
  if (extra < Currency{}) RaiseError(Fx.GetItem(7), this);
  // The net is worked out on each save from the values just checked; its box is read-only.
  h.FieldByName("Net_cost").setAsCurrency(OfferTotals(items, discA, extra).Net);
}

void TOfferPurchaseEdit::CheckLine(db::Dataset& l) {
  CheckBuyableItem(l, 0, 0);
  const int unit = FieldInt(l.FieldByName("Unit_id"));
  if (unit < 1) RaiseError(Fx.GetItem(8), this);
  const Currency qty = FieldMoney(l.FieldByName("Qty")), bonus = FieldMoney(l.FieldByName("Bonus_Qty"));
  if (qty <= Currency{} || bonus < Currency{}) RaiseError(Fx.GetItem(9), this);
  if (FieldMoney(l.FieldByName("Cost")) <= Currency{}) RaiseError(Fx.GetItem(10), this);
  const Currency discB = FieldMoney(l.FieldByName("Disc_b"));
  if (discB < Currency{} || discB > Currency::fromInt(100)) RaiseError(Fx.GetItem(6), this);
  const db::Field& item = l.FieldByName("Item_id");
  const db::Field& unitF = l.FieldByName("Unit_id");
  // The duplicate query is needed only when the line is new or its item or unit changed. The
  // Row_id condition keeps a saved line from being counted as its own duplicate.
  if (l.State() == db::DatasetState::Insert || item.OldValue() != item.AsValue() || unitF.OldValue() != unitF.AsValue()) {
    // The same item may stand in two units, never twice in one.
    if (BuyingQuery("SELECT COUNT(*) FROM Purchase_Offers_b WHERE Trans_id = ? AND Item_id = ? AND Unit_id = ? AND "
                    "Row_id <> ?",
                    {CurrentKey().Trans_id, item.AsString(), unit, FieldInt(l.FieldByName("Row_id"))})
            .scalar()
            .AsInteger() > 0)
      RaiseError(Fx.GetItem(121), this);
  }
  // Comes last, when the quantity is known to be above zero and the bonus not negative, so the
  // divisor in OfferItemCost is positive.
  l.FieldByName("Item_Cost").setAsCurrency(
      OfferItemCost(FieldMoney(l.FieldByName("Cost")), FieldMoney(l.FieldByName("Disc_a")), qty, bonus));
}

void TOfferPurchaseEdit::RecomputeTotals(db::Dataset& h) {
  const bool deleting = deletingLine_;
  // Cleared at once, so that the next ordinary save isn't taken for a deletion.
  deletingLine_ = false;
  const int offer = CurrentKey().Trans_id;
  // The sum is taken from the stored rows, so it doesn't depend on the grid's position or on
  // unsaved edits.
  const auto r = BuyingQuery("SELECT Qty, Cost, Disc_a FROM Purchase_Offers_b WHERE Trans_id = ?", {offer});
  documents::TLineSums sums;
  for (const auto& row : r.rows) sums.Add(OfferLineMoney(ValueMoney(row[0]), ValueMoney(row[1]), ValueMoney(row[2])));
  // A saved line keeps the header's discount amount; a deleted one lets it follow the
  // percent.
  busy_ = !deleting;
  // This write fires headerDiscount, which busy_ lets through only after a deletion. With 10
  // percent and goods falling from 200 to 150, the amount then goes from 20 to 15; after a saved
  // line it would stay at 20.
  h.FieldByName("Items_cost").setAsCurrency(documents::DocumentTotals(sums, {}).Goods);
  busy_ = false;
  if (r.rows.empty()) {
    // The offer left without lines no longer answers its request.
    h.FieldByName("P_Offer_Req_ID").setValue(db::Value());
    // Both halves of the link go together. With no request number left, the offer passes the
    // import's test again and can take another request.
    h.FieldByName("P_Of_Req_Store_ID").setValue(db::Value());
  }
}

void TOfferPurchaseEdit::CheckDelete(db::Dataset& h) {
  // An offer that carries an order number can't be deleted.
  if (FieldInt(h.FieldByName("Invoice_id")) > 0) RaiseError(Fx.GetItem(122), this);
}

void TOfferPurchaseEdit::CancelDocument(const TDocumentKey& key) {
  // The row is flagged, not removed. The state is tested inside the UPDATE itself, so an offer
  // posted or cancelled by someone else in the meantime changes no row and ends in the message.
  if (BuyingExec("UPDATE Purchase_Offers_a SET Deleted = 1, User_id = ? WHERE Trans_id = ? AND Deleted = 0 AND Posted = 0",
                 {SessionUserId(), key.Trans_id}) != 1)
    RaiseError(Fx.GetItem(11), this);
}

// ---------------------------------------------------------------------------------------
// Import of a price request

void TOfferPurchaseEdit::ImportPurchOfferRequestItems() {
  db::Dataset& h = Header();
  if (!h.Active() || IsDeleted() || IsPosted()) return;
  // Tested before the search opens, so the user doesn't choose a request that would be refused;
  // ImportRequest tests it again.
  if (FieldInt(h.FieldByName("P_Offer_Req_ID")) > 0) RaiseError(Fx.GetItem(120), this);
  // The imported lines carry the offer's number.
  if (h.IsEditing()) h.Post();
  if (!HasDocument()) return;
  auto later = Later(*this);
  ShowSearchPurchaseOffersRequest([later](TSearchPurchaseOffersRequest& search, int result) {
    if (result != ui::mrOk || search.SelTrans_id == 0) return;
    const int request = search.SelTrans_id;
    // The cast holds because Later was given this very form.
    later([request](TDocumentScreen& s) { static_cast<TOfferPurchaseEdit&>(s).ImportRequest(request); });
  });
}

// Copies the request's items into the offer as new lines without prices, then links the offer to
// the request. The conditions are tested again because the offer may have changed while the search
// window was open.
void TOfferPurchaseEdit::ImportRequest(int Trans_id) {
  db::Dataset& h = Header();
  if (!HasDocument() || IsDeleted() || IsPosted()) return;
  if (FieldInt(h.FieldByName("P_Offer_Req_ID")) > 0) RaiseError(Fx.GetItem(120), this);
  if (BuyingQuery("SELECT COUNT(*) FROM Purchase_a_REQ WHERE Trans_id = ?", {Trans_id}).scalar().AsInteger() == 0)
    RaiseError(Fx.GetItem(119), this);
  Tx11AdoConnection* conn = SessionConn();
  db::Connection& c = *conn->Db();
  // Joins a unit of work that is already open and starts one only when there is none, so the
  // inserts and the header update belong together.
  if (!c.inUnitOfWork() && !c.beginUnit()) RaiseDbError(c.lastError());
  const int offer = CurrentKey().Trans_id;
  const int date = FieldInt(h.FieldByName("Trans_date"));
  // Every statement is checked: any failure leaves the offer as it was, with message 118.
  const auto lines = c.query("SELECT Store_id, Item_id, Unit_id, Unit_qty FROM Purchase_b_REQ WHERE Trans_id = ? "
                             "ORDER BY Store_id, Row_id",
                             {Trans_id});
  // A request without lines counts as a failed import, the same as a failed query.
  if (!lines || lines.rows.empty()) RaiseError(Fx.GetItem(118), this);
  // Rows are ordered by store, so the link records the store of the first row even when the
  // request has lines of several stores.
  const int requestStore = static_cast<int>(lines.rows[0][0].AsInteger());
  // New lines continue after the highest number in use: with a last Row_id of 3 the first import
  // gets 4, and an offer without lines starts at 1.
  const auto last = c.query("SELECT COALESCE(MAX(Row_id), 0) FROM Purchase_Offers_b WHERE Trans_id = ?", {offer});
  if (!last) RaiseError(Fx.GetItem(118), this);
  long long row = last.scalar().AsInteger();
  for (const auto& l : lines.rows) {
    // Quantity, cost and discounts start at zero, to be filled in from the vendor's answer. A
    // request line without a unit factor gets 1. This insert doesn't pass through CheckLine, so
    // its checks apply only when the line is edited and saved.
    const auto r = c.exec("INSERT INTO Purchase_Offers_b (Trans_id, Row_id, Item_id, Unit_id, Unit_qty, Trans_date, "
                          "Posted, Deleted, Qty, Bonus_Qty, Cost, Price, Disc_a, Disc_b, Item_Cost) VALUES (?, ?, ?, ?, "
                          "?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                          {offer, ++row, l[1], l[2], l[3].isNull() ? db::Value(Currency::fromInt(1)) : l[3], date});
    if (!r) RaiseError(Fx.GetItem(118), this);
  }
  // The conditions repeat the earlier tests at the moment of writing. If the offer was posted,
  // cancelled or linked meanwhile, no row changes and the import fails.
  const auto u = c.exec("UPDATE Purchase_Offers_a SET P_Offer_Req_ID = ?, P_Of_Req_Store_ID = ?, User_id = ? WHERE "
                        "Trans_id = ? AND Posted = 0 AND Deleted = 0 AND COALESCE(P_Offer_Req_ID, 0) <= 0",
                        {Trans_id, requestStore, SessionUserId(), offer});
  if (!u || u.affected != 1) RaiseError(Fx.GetItem(118), this);
  OperationDone(Fx.GetItem(117) + std::to_string(Trans_id));
}

void TOfferPurchaseEdit::DocumentChanged() {
  // Refreshes the vendor box and the buttons, both of which depend on the document now shown.
  ShowVendor();
  SetDBButtons(*this);
}


void RegisterVendorOffer() {
  // The action name that opens the screen differs from the screen key registered below, so the two
  // are not interchangeable.
  RegisterProc("PurchaseOfferEdit", [] { ShowDocumentScreen<TOfferPurchaseEdit>(true); });
  RegisterScreen(kKey, "Purchase Offer details", "عروض أسعار مشتريات");
}
