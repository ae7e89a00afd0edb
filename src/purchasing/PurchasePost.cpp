/*
 * Builds a list form that shows one store's unposted orders beside their lines and turns the
 * chosen one into a purchase invoice. decl() hands the base list its queries, columns and
 * captions, and the constructor adds the messages. Converting runs in two steps: AskConvert takes
 * the current order's key and asks for a book number, and the answer calls Convert, which runs the
 * conversion and reports the new invoice number. The key travels with the question, so Convert
 * does not depend on the row that is current when the answer comes.
 */
#include "purchasing/PurchasePost.h"

#include "foundation/library/StringRoutines.h"
#include "frame/security/Registries.h"
#include "platform/ui/Session.h"
#include "purchasing/OrderToInvoice.h"

namespace {

// The order line's own price (the vendor's, from an offer), or without one the item's unit
// cost for its unit, as the conversion prices it.
const std::string kOrderPrice =
    "(CASE WHEN COALESCE(Purchase_b.Cost, 0) > 0 THEN Purchase_b.Cost ELSE COALESCE(Items_units.Cost, 0) END)";

TConversionListDecl decl() {
  TConversionListDecl d;
  d.FormName = "PurchasePost";
  d.Caption = {"تحويل طلبات الشراء لفواتير", "Convert purchase orders to Invoices"};
  d.ConvertCaption = {"تحويل", "Post"};
  d.WritesKey = "TPurchaseInvoice";
  // Open orders (and lacking-item lists with a vendor) of the store.
  d.ListSql =
      "SELECT Purchase_a.*, Vendors.Vendor_name FROM Purchase_a INNER JOIN Vendors ON Purchase_a.Vendor_id = "
      "Vendors.Vendor_id WHERE Purchase_a.Deleted = 0 AND Purchase_a.Posted = 0 AND Purchase_a.Store_id = ? "
      "ORDER BY Purchase_a.Trans_id";
  d.ListColumns = {{"Trans_id", {"رقم الطلب", "Order no."}, 90},
                   {"Trans_date", {"التاريخ", "Date"}, 100},
                   {"Vendor_name", {"المورد", "Vendor"}, 250}};
  // The order's own lines by the whole key, priced as the conversion prices them.
  d.LinesSql =
      "SELECT Purchase_b.Row_id, Purchase_b.Item_id, Purchase_b.Qty, Purchase_b.Unit_id, Purchase_b.Unit_qty, "
      "Purchase_b.Qty * COALESCE(Purchase_b.Unit_qty, 1) AS Qty_in, " + kOrderPrice + " AS Cost, Purchase_b.Qty * " +
      kOrderPrice + " AS Gross FROM Purchase_b LEFT JOIN Items_units ON "
      "Items_units.Item_id = Purchase_b.Item_id AND Items_units.Unit_id = Purchase_b.Unit_id WHERE "
      "Purchase_b.Store_id = ? AND Purchase_b.Trans_Type = ? AND Purchase_b.Trans_id = ? ORDER BY Purchase_b.Row_id";
  // The values fill the three question marks of LinesSql in this order, so a change to its WHERE
  // clause must be matched here.
  d.LineKeys = {"Store_id", "Trans_Type", "Trans_id"};
  // Three of a unit that holds 12 give a Qty_in of 36, and a missing Unit_qty counts as 1. At a
  // Cost of 5 the Gross is 15, because the price is per ordered unit and not per base unit.
  d.LineColumns = {{"Item_id", {"رقم الصنف", "Item no."}, 90},
                   {"Qty", {"الكمية", "Qty"}, 60},
                   {"Unit_id", {"الوحدة", "Unit"}, 60},
                   {"Qty_in", {"الكمية بالوحدة الصغرى", "Base qty"}, 80},
                   {"Cost", {"التكلفة", "Cost"}, 70},
                   {"Gross", {"الإجمالي", "Gross"}, 80}};
  return d;
}

}  // namespace

TPurchasePost::TPurchasePost() : TConversionList(decl()) {
  Fx.SetItems({
      {1, "تم تحويل طلب الشراء إلى الفاتورة رقم (@)", "Purchase order posted to invoice no. (@)"},
      {2, "سيتم تحويل الطلب رقم (@) إلى فاتورة", "Will post Order no. (@) to invoice"},
      {3, "أدخل الرقم الدفتري", "Enter book id"},
      {4, "الرقم الدفتري", "Book id"},
      {5, "الرقم الدفتري مكرر", "Repeated book id"},
      {10, "تم تحويل هذا الطلب إلى فاتورة ولا يمكن تعديله أو إلغاؤه",
       "This Order converted to an invoice and can't be edited or deleted"},
  });
}

void TPurchasePost::AskConvert() {
  // Read now and captured by value, because the callback runs after the prompt, when the list may
  // stand on another row.
  const int store = Current("Store_id"), type = Current("Trans_Type"), id = Current("Trans_id");
  AskBook(ReplaceStr(Fx.GetItem(2), "@", std::to_string(id), rfReplaceAll), Fx.GetItem(4), nullptr,
          [=](TConversionList& f, const std::string& book) {
            static_cast<TPurchasePost&>(f).Convert(store, type, id, book);
          });
}

void TPurchasePost::Convert(int Store_id, int Trans_Type, int Trans_id, const std::string& book) {
  // The two texts are the repeated book number and the order already converted, passed along so
  // that the conversion reports in this form's wording.
  const int invoice =
      ConvertOrderToInvoice(Store_id, Trans_Type, Trans_id, book, {Fx.GetItem(5), Fx.GetItem(10)});
  Converted(ReplaceStr(Fx.GetItem(1), "@", std::to_string(invoice), rfReplaceAll));
}

void RegisterPurchasePost() {
  RegisterProc("PurchasePost", [] {
    auto& f = ui::FormInstance<TPurchasePost>();
    if (f.closed()) return;
    f.OpenLists();
    f.Show();
  });
  RegisterScreen("Purchase_Post", "Purchase Post", "تحويل طلبات الشراء لفواتير");
}
