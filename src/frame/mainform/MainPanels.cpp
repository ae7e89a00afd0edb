/*
 * Holds the fixed table behind the main form's panels and finds the panel a button belongs to. The
 * table is built once, on the first call that needs it, and is then read by all sessions without
 * change. Lookups walk that same table, so a row added here is found by name with no second list
 * to keep in step.
 */
#include "frame/mainform/MainPanels.h"

namespace {

// Rows are filled by position: name, Arabic caption, English caption, action, then optionally
// visibility. Swapping the two captions still compiles and shows the wrong language. The fields
// are bare pointers, which is sound here because string literals live as long as the program; text
// built at run time would leave them dangling.
std::vector<TMainPanel> buildPanels() {
  std::vector<TMainPanel> p;
  // The first three strings after the panel name describe the button on the row, not one inside
  // the panel: btnSetupData shows pnlSetup, and within it btnBanks runs BankEdit. The last row has
  // an empty action because its button drops down a menu.
  p.push_back({"pnlSetup", "btnSetupData", "الاعدادات", "Setup Data",
               {
                   {"btnBanks", "البنوك", "Banks", "BankEdit"},
                   {"btnPOSEdit", "نقاط البيع", "P.O.S", "POSedit"},
                   {"btnCustClasses", "خصومات العملاء", "Classes", "CustClasses"},
                   {"btnAreas", "المدن والمناطق", "Areas", "AreaTree"},
                   {"btnDrivers", "قوائم السائقين", "Drivers", "DriverEdit"},
                   {"btnCustomers", "العملاء", "Customers", "CusTEdit"},
                   {"btnCommissary", "مندوبين المبيعات", "Commissary", "CommEdit"},
                   {"btnVendors", "المورديــــــن", "Vendors", "VendorEdit"},
                   {"btnLowItemCost", "أقل تكلفة للصنف", "Lowet item cost", "LowItemCost"},
                   {"btnStores", "المستودعات", "Stores", "StoreEdit"},
                   {"btnItems", "الأصنــــاف", "Items", "ItemEdit"},
                   {"btnGroups", "مجموعات الأصناف", "Groups", "GroupTree"},
                   {"btnUnits", "وحدات القياس", "Units", "ListUnits"},
                   {"btnStoresAllowed", "صلاحيات المخزن", "Allowed Pharmacy", "StoresAllowed"},
                   {kImportMenuButton, "دخول موظف", "Import/Export", ""},
               }});
  // Every action here is empty, so a new button in this panel does nothing through the registry
  // and has to be handled by its name. The captions of btnToolsLanguage are crossed: the Arabic
  // one reads English and the English one reads Arabic, so the button names the other language.
  p.push_back({"pnlTools", "btnTools", "الأدوات", "Tools",
               {
                   {"btnAbout", "عن البرنامج", "About Program", ""},
                   {"btnUsers", "المستخدمين والصلاحيات", "Users and security", ""},
                   {"btnChangeUser", "تغيير المستخدم الحالى", "Change Current User", ""},
                   {"btnToolsLanguage", "English", "عربى", ""},
                   {"btnOptions", "الاعدادات", "Options", ""},
                   {"btnRecalc", "اعادة حساب الاصناف", "Recalc Item Ledger", ""},
               }});
  p.push_back({"pnlItems", "btnItemsPanel", "الأصناف", "Items",
               {
                   {"btnPostponedTransfer", "سندات التحويل المعلقة", "Postponded transfer vouchers",
                    "PostpondStockTransfer"},
                   {"btnStockTaking", "سندات الجرد", "Stocktaking", "StockTaking"},
                   {"btnStockAdjust", "التسويات", "Adjustments", "StockAdjust"},
                   {"btnStockTransfer", "سند تحويل أصناف", "Transfer vouchers", "StockTransfer"},
                   {"btnStockOut", "سندات الإخراج", "Outlay vouchers", "StockOut"},
                   {"btnStockIn", "سندات الإدخال", "Receiving vouchers", "StockIn"},
                   {kItemsImportButton, "استيراد تصدير", "Import/Export", ""},
               }});
  // The trailing false on btnAccPost hides it; rows with four values take the default, true. A
  // hidden button still belongs to its panel, so a lookup of btnAccPost returns pnlAccounting.
  p.push_back({"pnlAccounting", "btnAccounting", "الماليات", "Accounting",
               {
                   {"btnCashDraw", "سحب من الصندوق", "Cash draw", "CashDraw"},
                   {"btnCashDeposit", "إيداع بالصندوق", "Cash deposit", "CashDeposit"},
                   {"btnDailyTrans", "الحركات المالية", "Daily vouchers", "DailyTrans"},
                   {"btnAccPost", "ترحيل السجلات للمحاسبة", "Post records to accounting", "AccPost", false},
               }});
  // The cash buttons share their Arabic wording or meaning with those of pnlAccounting but run
  // other actions: btnCashDraw runs CashDraw, btnPOSCashDraw runs POS_CashDraw.
  p.push_back({"pnlPOS", "btnPOS", "نقاط البيع", "P.O.S",
               {
                   {"btnPOSCheckOut", "نهاية اليوم ( الكاشير )", "Cashier end of day", "POS_BoxCheckOut"},
                   {"btnPOSCashDraw", "سحب من الصندوق", "Cash Draw", "POS_CashDraw"},
                   {"btnPOSCashDeposit", "ايداع فى الصندوق ", "Cash Deposit", "POS_CashDeposit"},
                   {"btnPOSReject", "مرتجع فاتورة", "Reject invoice", "POSReject"},
                   {"btnPOSInvoice", "فاتورة", "Invoice", "PosInvoice"},
               }});
  // Action names are registry keys, so their spelling matters: tidying SelectNotPaiedSalesInvoice
  // here alone would ask for a different key. SalesPost turns an offer into an invoice and
  // SalesPost2 a booking, though the names differ by one digit.
  p.push_back({"pnlSales", "btnSales", "المبيعات", "Sales",
               {
                   {"btnSalesNotPaid", "الفواتير الغير مدفوعة", "Not paied Invoices", "SelectNotPaiedSalesInvoice"},
                   {"btnSalesInvoice", "فواتير ", "Invoices", "SalesInvoice"},
                   {"btnSalesCashInvoice", "فواتير نقدية", "Cash invoices", "SalesCashInvoice"},
                   {"btnSalesPost2", "تحويل حجز لفاتورة", "Booking to invoice", "SalesPost2"},
                   {"btnBookEdit", "حجز أصناف", "Booking", "BookEdit"},
                   {"btnDeliveryList", "قائمة التسليم للعملاء", "Delivery list", "BookCustomersDeliveryList"},
                   {"btnSalesPost", "تحويل عرض لفاتورة", "Offer to invoice", "SalesPost"},
                   {"btnOfferEdit", "عروض الأسعار", "Offers", "OfferEdit"},
                   {"btnSalesInvoiceOutlay", "مصروفات فاتورة", "Invoice Outlay", "SalesInvoiceOutlay"},
                   {"btnSalesReject", "مرتجع ", "Rejected ", "SalesReject"},
                   {"btnCustPay", "سندات القبض", "Payments", "CustPay"},
                   {"btnCustOutlay", "سندات الصرف", "Outlays", "CustOutlay"},
                   {"btnCustAdjust", "التسويات المالية", "Adjustments", "CustAdjust"},
                   {"btnSalesPostponed", "الفواتير المعلقة ", "Postponed invoices", "SelectPostponedSalesInvoice"},
               }});
  // Captions such as Invoices and Payments also occur in pnlSales, so only the component name
  // identifies a button.
  p.push_back({"pnlPurchases", "btnPurchases", "المشتريات", "Purchases",
               {
                   {"btnPurchasePost", "تحويل طلب لفاتورة", "Order to invoice", "PurchasePost"},
                   {"btnOfferCompare", "تجميع عروض اسعار", "Offers collect && compare",
                    "PurchaseOfferCollectAndCompare"},
                   {"btnPurchaseOffers", "عروض اسعار", " Offers", "PurchaseOfferEdit"},
                   {"btnPriceRequest", "طلب عرض سعر", "Request price offer", "PurchaseOrderRequest"},
                   {"btnCollectLacking", "استيراد وتجميع النواقص", "Import && Collect Lacking ", "CollectLackingItems"},
                   {"btnItemsLacking", "نواقص الأصناف", "Lacking Items", "ItemsLacking"},
                   {"btnPurchaseOrder", "طلبات الشراء", "Orders", "PurchaseOrder"},
                   {"btnOfferToOrder", "عرض سعر الى طلب شراء", "Offer To Order", "PurchOfferPosttoOrder"},
                   {"btnPurchaseInvoice", "الفواتير ", "Invoices", "PurchaseInvoice"},
                   {"btnVendorOutlay", "سندات الصرف", "Outlays", "VendorOutlay"},
                   {"btnVendorPay", "سندات القبض", "Payments", "VendorPay"},
                   {"btnPurchaseReject", "مرتجع ", "Rejected ", "PurchaseReject"},
                   {"btnPurchaseNotPaid", "الفواتير الغير مدفوعة", "Not paied invoices",
                    "SelectNotPaiedPurchaseInvoice"},
                   {"btnPurchasePostponed", "الفواتير المعلقة", "Postponed  invoices",
                    "SelectPostponedPurchaseInvoice"},
                   {"btnVendorAdjust", "التسويات المالية", "Adjustments", "VendorAdjust"},
               }});
  return p;
}

}  // namespace

const std::vector<TMainPanel>& MainPanels() {
  // The language runs this initializer once even when several threads arrive together. The vector
  // is const afterwards, so references and pointers into it stay valid across calls.
  static const std::vector<TMainPanel> panels = buildPanels();
  return panels;
}

// Compares the text of the names, case included, and the first match wins, so button names must
// stay unique across panels. Row buttons are not searched: btnItems gives pnlSetup, while
// btnItemsPanel, which shows pnlItems, gives null. The result points into the shared table and
// must not be freed.
const TMainPanel* PanelOfButton(const std::string& buttonName) {
  for (const TMainPanel& p : MainPanels())
    for (const TMainPanelButton& b : p.Buttons)
      if (buttonName == b.Name) return &p;
  return nullptr;
}
