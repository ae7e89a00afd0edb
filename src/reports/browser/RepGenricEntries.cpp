/*
 * Holds the fixed table that drives the reports browser. The browser reads it twice: once to build
 * the tree, with categories as top nodes and entries as their children, and again to find the row
 * whose key matches the chosen node. Row order is therefore both the display order and the search
 * order.
 */
#include "reports/browser/RepGenricEntries.h"

// Returns a reference to a single table that is built on the first call and kept until the program
// ends. Callers can hold references to its categories and entries, and repeated calls cost no
// rebuild. The captions and keys are string literals, so their pointers stay valid as well.
const std::vector<TRepGenricCategory>& RepGenricCategories() {
  // Each row gives the Arabic caption, the English caption and the key, in that order. Keys are
  // compared in upper case, so their spelling matters but their case does not. "PrintRep444"
  // stands under two categories: both rows lead to the same report, and the search stops at the
  // first one.
  static const std::vector<TRepGenricCategory> categories = {
      {"الأصناف", "Items", {
          {"قوائم الأصناف", "Items list", "PrintRep403"},
          {"أرصدة الأصناف بالمستودع", "Items' stock", "PrintRep406"},
          {"أستاذ الأصناف الشهري", "Items' monthly ledger", "PrintRep407"},
          {"حركة صنف", "Item transactions", "PrintRep408"},
          {"تقرير السندات", "Additions & Outlays", "PrintRep404"},
          {"حركات الأصناف", "Transactions", "PrintRep411"},
          {"الاصناف البونص", "Bonus items", "PrintRep447"},
          {"الاصناف منتهية الصلاحية", "Expired items", "PrintRep459"},
          {"نواقص الأصناف", "Item Lacking", "PrintRep471"},
          {"تحويلات الاصناف", "Items Transfer", "PrintRep472"},
       }},
      {"المشتريات", "Purchases", {
          {"طلبات الشراء", "Purchase Orders", "PrintRep419"},
          {"المشتريات والمرتجعات", "Purchases & rejections", "PrintRep402"},
          {"الفواتير المعلقة مشتريات", "Postponed purchase invoices", "PrintRep456"},
          {"قوائم الموردين", "Vendors list", "PrintRep417"},
          {"أرصدة الموردين", "Vendors balance", "PrintRep425"},
          {"كشف حساب مورد", "Vendor transactions", "PrintRep423"},
          {"أستاذ الموردين الشهري", "Vendors' ledger", "PrintRep424"},
          {"سندات الموردين المالية", "Vendors' vouchers", "PrintRep426"},
       }},
      {"المبيعات", "Sales", {
          {"قوائم السائقين", "Drivers' list", "PrintRep427"},
          {"المناطق", "Areas", "PrintRep400"},
          {"عروض الأسعار", "Sales offers", "PrintRep429"},
          {"المبيعات والمرتجعات", "Sales & rejections", "PrintRep432"},
          {"الفواتير المعلقة مبيعات", "Postponed sales invoices", "PrintRep455"},
          {"قوائم العملاء", "Customers' list", "PrintRep428"},
          {"أرصدة العملاء", "Customers' balance", "PrintRep433"},
          {"اعمار الديون", "Debt ages", "PrintRep445"},
          {"كشف حساب عميل", "Customer transactions", "PrintRep430"},
          {"سندات العملاء المالية", "Customers' vouchers", "PrintRep434"},
          {"أستاذ العملاء الشهري", "Customers' ledger", "PrintRep431"},
          {"مندوبين المبيعات", "Commissary list", "PrintRep405"},
          {"مبيعات مندوب", "Commissary Sales", "PrintRep457"},
          {"متحصلات مندوب خلال فترة", "Commissary collections", "PrintRep446"},
          {"تصميم فاتورة المبيعات", "Design Invoice Report", "DesignRep422"},
       }},
      {"نقاط البيع", "POS", {
          {"يومية صندوق نقاط البيع", "P.O.S Cash book", "PrintRep470"},
          {"تقرير نهاية اليوم نقاط بيع", "P.O.S End day report", "PrintRep444"},
          {"المبيعات نقاط البيع", "P.O.S rejection and invoices", "PrintRep453"},
       }},
      {"الماليات", "Accounting", {
          {"يومية الصندوق", "Cash book", "PrintRep435"},
          {"الحركات المالية", "Transactions", "PrintRep436"},
          {"ضريبة القيمة المضافة", "Value Added Tax", "PrintRep480"},
       }},
      {"تقارير المستخدم ", "User Reports", {
          {"الايراد اليومى للمستخدم", "User Daily Funds Income", "PrintRep454"},
          {"تقرير نهاية اليوم", "Shift report", "PrintRep444"},
       }},
  };
  return categories;
}
