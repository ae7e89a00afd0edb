/*
 * Lists the open vendor offers and turns the chosen one into a purchase order. AskConvert checks
 * that the offer has lines, asks for confirmation and then for a store, and only then calls
 * Convert, which hands the work to ConvertOfferToOrder and reports the new order's number. Both
 * dialogs answer later, so the offer number, screen name and asking user are carried along as
 * values.
 */
#include "purchasing/PurchaseOfferPost.h"

#include <string>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "frame/data/SessionConn.h"
#include "frame/mainform/UniFormSelectStore.h"
#include "frame/security/AskedBy.h"
#include "frame/security/Permissions.h"
#include "frame/security/Registries.h"
#include "platform/db/Connection.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "purchasing/OfferToOrder.h"

namespace {

// One constant serves the opening check, the list's rights and the registration, which must all
// name the same key.
const char* const kKey = "Purchase_Offer_Post";

TConversionListDecl decl() {
  TConversionListDecl d;
  d.FormName = "PurchaseOfferPosttoOrder";
  d.MsgName = "FX";
  d.Caption = {"تحويل عرض سعر مشتريات الى طلب شراء", "Convert purchase offer to purchase order"};
  d.Width = 600;
  d.Height = 420;
  d.ConvertCaption = {"تحويل إلى طلب شراء", "Convert To Purchase order"};
  // The inner join leaves out an offer whose vendor is not in Vendors. There is no store
  // condition, as the store is asked for during the conversion.
  d.ListSql =
      "SELECT Purchase_Offers_a.*, Vendors.Vendor_name, Vendors.Vendor_nameE FROM Purchase_Offers_a INNER JOIN "
      "Vendors ON Purchase_Offers_a.Vendor_ID = Vendors.Vendor_id WHERE Purchase_Offers_a.Deleted = 0 AND "
      "Purchase_Offers_a.Posted = 0 ORDER BY Purchase_Offers_a.Trans_id";
  d.ByStore = false;
  d.DateText = "TransDate";
  d.ListColumns = {{"Trans_id", {"رقم العرض", "Offer no."}, 90},
                   {"TransDate", {"التاريخ", "Date"}, 100},
                   {"Vendor_name", {"المورد", "Vendor"}, 250}};
  d.ConvertOnDoubleClick = true;
  d.RightsKey = kKey;
  return d;
}

}  // namespace

TPurchaseOfferPosttoOrder::TPurchaseOfferPosttoOrder() : TConversionList(decl()) {
  Fx.SetItems({
      {1, "تم تحويل عرض السعر إلى طلب الشراء رقم (@)", "Purchase offer posted to purchase order no. (@)"},
      {3, "سيتم تحويل عرض السعر رقم (@) إلى طلب شراء", "Will post offer no. (@) to a purchase order"},
      {16, "تم تحويل عرض السعر هذا من قبل", "This offer is already converted."},
  });
}

void TPurchaseOfferPosttoOrder::AskConvert() {
  const int offer = Current("Trans_id");
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  // An offer without lines is not converted.
  const auto lines = conn->Db()->query("SELECT COUNT(*) FROM Purchase_Offers_b WHERE Trans_id = ?", {offer});
  // A count that could not be read stops the conversion too, without a message.
  if (!lines || lines.scalar().AsInteger() == 0) return;
  const TAskedBy asker;
  const std::string screen = name();
  // The @ in the text is replaced by the number: offer 57 reads "Will post offer no. (57) to a
  // purchase order".
  ui::Confirm(ReplaceStr(Fx.GetItem(3), "@", std::to_string(offer), rfReplaceAll), [=](int answer) {
    // The user may have logged out while the question stood open, so this is tested here and again
    // after the store picker.
    if (answer != ui::mrYes || !asker.StillAsked()) return;
    ShowSelectStore(
        [=](int result, const TSelectedStore& store) {
          // Store 0 means that none was chosen, even when the picker closed with OK.
          if (result != ui::mrOk || store.SelStore_id == 0 || !asker.StillAsked()) return;
          // The screen is found again by name, as it may have been closed during the dialogs; a
          // null answer drops the conversion.
          if (TConversionList* f = OpenScreen(screen))
            static_cast<TPurchaseOfferPosttoOrder*>(f)->Convert(offer, store.SelStore_id);
        },
        "");
  });
}

void TPurchaseOfferPosttoOrder::Convert(int Offer_id, int Store_id) {
  // Text 16 goes along as the refusal for an offer already converted. The success message below is
  // reached only when this call returns an order number.
  const int order = ConvertOfferToOrder(Offer_id, Store_id, Fx.GetItem(16));
  Converted(ReplaceStr(Fx.GetItem(1), "@", std::to_string(order), rfReplaceAll));
}

void RegisterPurchaseOfferPost() {
  RegisterProc("PurchOfferPosttoOrder", [] {
    if (!CheckOpenPermission(kKey)) return;
    auto& f = ui::FormInstance<TPurchaseOfferPosttoOrder>();
    if (f.closed()) return;
    // The lists are filled before the form is shown, so a reused instance does not appear with its
    // earlier rows.
    f.OpenLists();
    f.Show();
  });
  RegisterScreen(kKey, "Purchase offer Post to order", "تحويل عرض سعر مشتريات الى طلب شراء");
}
