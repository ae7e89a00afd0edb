/*
 * Holds the fixed list of rights keys for the report screens, each with an English and an Arabic
 * title, and passes it to the screen registry or to a caller as a copy. A key must equal the
 * kScreenKey of its screen letter for letter: ShowReportScreen asks for the Open right under that
 * constant, as with "Rep402_Purchases_Rejections". Similar keys are separate rights, so "Rep_404"
 * and "Rep404_Additions_Outlay" do not stand for each other. Both functions walk the whole array,
 * so a new row needs no count or index changed elsewhere.
 */
#include "reports/frame/ReportScreenKeys.h"

#include "frame/security/Registries.h"

namespace {

// In the order the report modules register them. Two keys are shared by two screens each
// and stand twice, once with each title: one right governs both screens.
const TReportScreenKey kScreenKeys[] = {
    {"Rep_404", "Daily transactions", "السندات المالية ليوم محدد"},
    {"Rep_407", "Cash deposit transaction", "سند إيداع نقدي بالصندوق"},
    {"Rep_408", "Cash draw transaction", "سند سحب نقدي من الصندوق"},
    {"Rep400_AreaTree", "Zones & Cities", "المدن والمناطق"},
    {"Rep402_Purchases_Rejections", "Purchases & rejections", "فواتير المشتريات والمرتجعات"},
    {"Rep403_Items", "Items' list", "قوائم الأصناف"},
    {"Rep404_Additions_Outlay", "Additions and outlay vouchers", "سندات الإدخال والإخراج"},
    {"Rep405_CommList", "Commissary list", "مندوبين المبيعات"},
    {"Rep406_ItemsStock", "Current items' stock", "أرصدة الأصناف الحالية لمستودع محدد"},
    {"Rep407_ItemsLedger", "Items' monthly ledger", "أستاذ الأصناف الشهري"},
    {"Rep408_ItemTrans", "Item transactions", "حركة صنف خلال فترة"},
    {"Rep409_ReceivingVoucher", "Receiving voucher", "سند إدخال"},
    {"Rep410_OutlayVoucher", "Outlay voucher", "سند إخراج"},
    {"Rep411_ItemsTrans", "Items' transactions", "حركات الأصناف"},
    {"Rep413_CollectingReceipt", "Collecting receipt", "سند قبض"},
    {"Rep417_VendorsList", "Vendors' list", "قوائم الموردين"},
    {"Rep419_PurchaseOrders", "Purchase orders", "طلبات الشراء"},
    {"Rep420_PO", "Purchase order", "طلب شراء"},
    {"Rep421_AdjustVoucher", "Adjustment voucher", "سند تسوية"},
    {"Rep422_SalesInvoice", "Sales invoice", "فاتورة مبيعــات"},
    {"Rep423_VendorsTrans", "Vendors transactions", "كشف حساب مورد"},
    {"Rep424_VendorsLedger", "Vendors' ledger", "أستاذ الموردين الشهري"},
    {"Rep425_VendorsBalance", "Vendors' balance", "أرصدة الموردين"},
    {"Rep426_VendorsVouchers", "Vendors' vouchers", "سندات الموردين المالية"},
    {"Rep427_DriversList", "Drivers' list", "قوائم السائقين"},
    {"Rep428_CustomersList", "Customers' list", "قوائم العملاء"},
    {"Rep429_SalesOffers", "Sales offers", "عروض الأسعار"},
    {"Rep429_SalesOffers", "Customer transactions", "كشف حساب عميل"},
    {"Rep431_CustomersLedger", "Customers' ledger", "أستاذ العملاء الشهري"},
    {"Rep432_Sales_Rejections", "Sales & rejections", "المبيعات والمرتجعات"},
    {"Rep433_CustomersBalance", "Cutomers' balance", "أرصدة العملاء"},
    {"Rep434_CustomersVouchers", "Customers' vouchers", "سندات العملاء المالية"},
    {"Rep434_CustomersVouchers", "Debts Ages", "اعمار الديون"},
    {"Rep435_CashBook", "Cash book", "يومية الصندوق"},
    {"Rep436_FinancialTrans", "Financial transactions", "الحركات المالية"},
    {"Rep437_PInvoice", "Purchase invoice", "فاتورة مشتريات"},
    {"Rep439_CashDeposit", "Cash deposit", "إيداع بالصندوق"},
    {"Rep440_CashDraw", "Cash draw", "سحب من الصندوق"},
    {"Rep441_Offer", "Sales offer", "عرض أسعار"},
    {"Rep442_Booking", "Items booking", "حركة حجز أصناف"},
    {"Rep444_POS_shift", "Shift report", "تقرير نهاية اليوم"},
    {"Rep446_CommCollections", "Commissary Collections", "متحصلات مندوب خلال فترة"},
    {"Rep447_BonusItems", "Bonus Items", "الاصناف البونص"},
    {"Rep448_StoreDetails", "Store details", "بيانات مستودع"},
    {"Rep450_ReturnInvoice", "Sales Return invoice", "مرتجع مبيعــات"},
    {"Rep451_ReturnPOSInvoice", "Return invoice", "مرتجع مبيعــات"},
    {"Rep453_POS_Rejections", "Sales & rejections", "المبيعات والمرتجعات"},
    {"Rep455_Sales_postponed", "Postponed Sales bill", "الفواتير المعلقة مبيعات"},
    {"Rep456_Purchase_postponed", "Postponed Purchase bill Report", " تقرير الفواتير المعلقة"},
    {"Rep457_Comm_Sales", "Commissary  Sales", "مبيعات مندوب"},
    {"Rep458_BankDetails", "Bank details", "بيانات بنك"},
    {"Rep459_ExpiredItems", "Expired items report", "تقرير الاصناف منتهية الصلاحية"},
    {"Rep462_Purchase_Price_Offer_Order", "Purchase price offer order", "طلب عرض اسعار شراء"},
    {"Rep463_PurchaseOffer", "Purchase price offer order", "عروض اسعار مشتريات"},
    {"Rep464_POCollect", "Purchase offers collection", "تجميع عروض شراء"},
    {"Rep465_ItemLackingCollection", "Purchase Item lacking", "تجميع نواقص الأصناف"},
    {"Sales_Invoice_Outlay", "Invoice outlay receipt", "سند مصروفات فاتورة"},
    {"Rep467_PurchaseLackingItems", "Lacking Items voucher", " سند نواقص الأصناف"},
    {"Rep468_POS_CashDeposit", "POS Cash deposit", "إيداع بصندوق نقاط البيع"},
    {"Rep469_POS_CashDraw", "POS Cash draw", "سحب من صندوق نقاط البيع"},
    {"Rep470_POS_CashBook", "POS Cash book", "يومية صندوق نقاط بيع"},
    {"Rep471_ItemsLacking", "Item Lacking", "نواقص الاصناف"},
    {"Rep472_ItemsTransfer", "Items Transfer", "تحويلات الاصناف"},
    {"User_Daily_Rep", "User Daily Report", "يومية المستخدم"},
    {"Rep_506", "General information about companies", " معلومات عامة عن الشركات"},
};

}  // namespace

// Builds a new vector on each call, in table order, so a caller may sort or filter its result
// without changing the table. Keys are not unique in it: "Rep429_SalesOffers" comes once as "Sales
// offers" and once as "Customer transactions". Code that indexes the result by key has to expect
// two titles for one key.
std::vector<TReportScreenKey> ReportScreenKeys() { return {std::begin(kScreenKeys), std::end(kScreenKeys)}; }

// Passes the rows on in table order and keeps no record of having run, so a second call would send
// every row to the registry again. It reads only the constant table and needs no session or open
// screen of its own.
void RegisterReportScreenKeys() {
  // A shared key reaches RegisterScreen twice with different titles, "Customers' vouchers" and
  // then "Debts Ages" for "Rep434_CustomersVouchers". Changing the order of such rows changes
  // which title the registry receives first.
  for (const TReportScreenKey& k : kScreenKeys) RegisterScreen(k.Key, k.EnglishTitle, k.ArabicTitle);
}
