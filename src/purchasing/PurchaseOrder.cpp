// The purchase order screen: declaration, messages, vendor and item entry, checks, locks.
#include "purchasing/PurchaseOrder.h"

#include <string>
#include <utility>

#include "engines/stock/ItemChecks.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "frame/vouchers/VoucherScreen.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "purchasing/PurchaseItemLines.h"

namespace {

// Starts from the shared basics, so the tables, the posted lock and the message numbers come from
// there, and only what is particular to orders is set here.
TDocumentDecl PurchaseOrderDecl() {
  TDocumentDecl s = PurchaseListDeclBasics();
  s.FormName = "PurchaseOrder";
  s.Caption = {"طلبات الشراء", "Purchase orders"};
  s.ScreenKey = "Purchase_Order";
  s.Type = 1;
  // Lists the same two types that share one number range in the basics, although the screen's own
  // type is 1.
  s.ListTypes = {1, 2};
  s.Store = TDocumentStoreRule::Typed;
  s.Party = {"Vendor_id", "Vendors", "Vendor_id", "Vendor_Code", "Vendor_name", "Vendor_nameE", -1,
             {"رقم المورد", "Vendor Code"}, {"اسم المورد", "Vendor name"}};
  s.PrintName = "PrintRep420";
  return s;
}

}  // namespace

TPurchaseOrder::TPurchaseOrder() : TPurchaseItemLines(PurchaseOrderDecl()) {
  // The numbers are fixed by their users: 1, 8, 9, 10 and 12 by the shared declaration, 2, 3 and
  // 19 by CheckHeader, 4, 5 and 21 by CheckLine. Renumbering a text means changing both places.
  Fx.SetItems({
      {1, "السند المحدد غير موجود.", "Specified voucher not found."},
      {2, "رقم المورد غير صحيح.", "Incorrect vendor number."},
      {3, "التعامل مع هذا المورد غير متاح.", "The specified vendor is suspended."},
      {4, "لايمكن إضافة صنف مجمع.", "Can't add an assembled Item."},
      {5, "الكمية غير صحيحة.", "Invalid quantity value."},
      {8, "لايمكن إلغاء أو تعديل سند ملغي.",
       "Editing or deleteing is not allowed because this transaction is already deleted."},
      {9, "سيتم إلغاء طلب الشراء رقم (@).", "Attempt to delete purchase order no.(@)."},
      {10, "تم تحويل هذا الطلب إلى فاتورة ولا يمكن تعديله أو إلغاؤه",
       "This Order converted to an invoice and can't be edited or deleted"},
      {12, "رقم الطلب", "Order no."},
      {13, "رقم المورد", "Vendor Code"},
      {14, "اسم المورد", "Vendor name"},
      {19, "من فضلك أدخل رقم المستودع.", "Please, Enetr The Store No."},
      {21, "هذا الصنف موجود بالطلب", "This item already exist in order"},
  });
  AddHeaderEdit("edtStore_id", "Store_id", {"رقم المستودع", "Store no."}, 60).Filter = ui::KeyFilter::Digits;
  // The invoice and offer collection numbers are links to other documents, shown but not typed
  // here.
  AddHeaderEdit("edtInvoice_id", "Invoice_id", {"رقم الفاتورة", "Invoice no."}, 80).ReadOnly = true;
  AddHeaderEdit("edtP_Offer_Coll_ID", "P_Offer_Coll_ID", {"رقم مجموعة العروض", "Offer collection No."}, 80).ReadOnly =
      true;
  // False lets the picker offer inactive vendors too; CheckHeader refuses them with text 3.
  AddVendorBox(false);
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks"}, 200);

  AddOrderedItemsGrid({"الرصيد الحالي", "Current Ledger"}, {"استهلاك آخر شهر", "Last Month Consumed"});
  // Replaces the button's action with the rule that a new order starts only from one with lines.
  // If the button is absent or of another type, the cast gives null and nothing is set.
  if (auto* add = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1"))) add->OnClick = [this] { AddDocument(); };

  // Wraps the edit and delete handlers present at this point, so handlers assigned to those events
  // later must chain to them.
  LockDeliveredLines();
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
}

TPurchaseOrder::~TPurchaseOrder() = default;

// An order has no computed line fields beyond the two names, so no extra function is passed.
// Repeated calls are harmless, as AddLineNames adds its fields once.
void TPurchaseOrder::OpenLookups() { AddLineNames(); }

// A new order starts without a vendor, and CheckHeader refuses it until one is entered.
void TPurchaseOrder::HeaderDefaults(db::Dataset& h) { h.FieldByName("Vendor_id").setValue(db::Value()); }

void TPurchaseOrder::LineDefaults(db::Dataset& l) {
  l.FieldByName("Qty").setAsInteger(1);
  // Only a starting value: once a known item is entered, EnterItem replaces it with the item's own
  // unit. Unit_qty is left unset here, and CheckLine fills it if it is still null.
  l.FieldByName("Unit_id").setAsInteger(1);
  // Zero keeps a new line open to editing and deletion under the delivery lock.
  l.FieldByName("Delivered").setAsInteger(0);
  l.FieldByName("Posted").setAsInteger(0);
}

// ---------------------------------------------------------------------------------------
// Vendor

void TPurchaseOrder::DocumentChanged() { ShowVendor(); }

// ---------------------------------------------------------------------------------------
// Checks

void TPurchaseOrder::CheckHeader(db::Dataset& h) {
  const int store = FieldInt(h.FieldByName("Store_id"));
  // The store is typed by hand, so its existence is tested before the order is accepted.
  if (BuyingQuery("SELECT COUNT(*) FROM Stores WHERE Store_id = ?", {store}).scalar().AsInteger() == 0)
    RaiseError(Fx.GetItem(19), this);
  // Null becomes -1 and so fails the same test as 0 or a negative number: an order needs a vendor
  // numbered 1 or above, and text 2 is shown otherwise.
  const int vendor = h.FieldByName("Vendor_id").IsNull() ? -1 : FieldInt(h.FieldByName("Vendor_id"));
  if (vendor < 1) RaiseError(Fx.GetItem(2), this);
  const auto v = BuyingQuery("SELECT Is_active FROM Vendors WHERE Vendor_id = ?", {vendor});
  if (v.empty()) RaiseError(Fx.GetItem(2), this);
  // A null Is_active counts as suspended, so a vendor must be marked active explicitly.
  if (v.rows[0][0].isNull() || v.rows[0][0].AsInteger() == 0) RaiseError(Fx.GetItem(3), this);
}

void TPurchaseOrder::CheckLine(db::Dataset& l) {
  // Passes text 4 for a kit and text 5 for a quantity not above 0, so both optional tests are on.
  // The item is known to exist and be buyable from here on.
  CheckBuyableItem(l, 4, 5);
  const std::string item = l.FieldByName("Item_id").AsString();
  const TDocumentKey k = CurrentKey();
  // Each item may stand once in an order. Leaving out the line's own Row_id lets a saved line be
  // changed: with the item on row 3, editing row 3 counts 0, while putting the same item on row 7
  // counts 1 and raises text 21.
  if (BuyingQuery("SELECT COUNT(*) FROM Purchase_b WHERE Store_id = ? AND Trans_Type = ? AND Trans_id = ? AND "
                  "Item_id = ? AND Row_id <> ?",
                  {k.Store_id, k.Trans_type, k.Trans_id, item, FieldInt(l.FieldByName("Row_id"))})
          .scalar()
          .AsInteger() > 0)
    RaiseError(Fx.GetItem(21), this);
  // The line carries the user who last saved it, so an edit by someone else overwrites the earlier
  // user.
  l.FieldByName("User_id").setAsInteger(SessionUserId());
  // Covers a line whose item or unit entry set no factor; a factor already there is kept.
  // EnterUnit falls back to 1, so the line is not saved with a null factor.
  if (l.FieldByName("Unit_qty").IsNull()) EnterUnit(l.FieldByName("Unit_id"));
}

// ---------------------------------------------------------------------------------------
// Item and unit entry

// ---------------------------------------------------------------------------------------
// Add, delete and the removal of a lineless order

void TPurchaseOrder::ReleaseLinks(db::Dataset& h) {
  // The offer collection it came from no longer points at it.
  auto r = BuyingConnection().exec("UPDATE Purchase_a SET P_Offer_Coll_ID = NULL WHERE Store_id = ? AND Trans_Type = ? AND "
                             "Trans_id = ?",
                             {FieldInt(h.FieldByName("Store_id")), FieldInt(h.FieldByName("Trans_Type")),
                              FieldInt(h.FieldByName("Trans_id"))});
  // Only a refused statement raises, here and in CancelDocument; an update that matches no row
  // passes quietly.
  if (!r) RaiseDbError(r.error);
}

void TPurchaseOrder::CancelDocument(const TDocumentKey& key) {
  // An order moves nothing: it is only marked cancelled.
  auto r = BuyingConnection().exec("UPDATE Purchase_a SET Deleted = 1 WHERE Store_id = ? AND Trans_Type = ? AND Trans_id = ?",
                             {key.Store_id, key.Trans_type, key.Trans_id});
  if (!r) RaiseDbError(r.error);
}

void RegisterPurchaseOrder() {
  RegisterProc("PurchaseOrder", [] { ShowDocumentScreen<TPurchaseOrder>(true); });
  // The key must equal the ScreenKey in the declaration, since PickItem and PickVendor check the
  // Edit right under that one. The action name above is a separate string without the underscore.
  RegisterScreen("Purchase_Order", "Purchase orders", "طلبات الشراء");
}
