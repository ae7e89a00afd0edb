/*
 * Builds two report screens about representatives, one over vouchers and one over transactions.
 * Each constructor passes its query and sort order to TReportScreen, then sets its message and
 * creates a required lookup of representatives and a date range. The two lookups share one query
 * but filter different columns, Vouchers.Collect_id and Trans_a.Comm_id. The criteria pointers
 * stay in public fields after construction, and the print functions show the screens through
 * ShowReportScreen.
 */
#include "reports/sales/CommissaryReports.h"

#include "platform/ui/controls/Edit.h"
#include "reports/frame/ReportOpeners.h"

namespace {

// A null Pay_mode is read as 0 and so takes the name of LPayMethod item 0; without Coalesce the
// join would find no match for it. The other left joins keep a voucher even if its customer, type
// or collector is unknown.
const char* kCollections =
    "Select LVType.Name_a As VTypeA, LVType.Name_e As VTypeE, Vouchers.Trans_id, Vouchers.Trans_date, "
    "Vouchers.Vendor_id, Customers.Cust_id, Commissary.Comm_id, Commissary.Comm_name, Customers.Cust_name, "
    "Customers.Cust_nameE, Customers.Cust_Code, Vouchers.Source_id, Vouchers.Debits, Vouchers.Credits, "
    "LPayMethod.Name_a As PayModeA, LPayMethod.Name_e As PayModeE, Vouchers.Deleted "
    "From (((Vouchers Left Join Customers On Vouchers.Cust_id = Customers.Cust_id) "
    "Left Join LVType On Vouchers.Trans_type = LVType.Item_id) "
    "Left Join LPayMethod On Coalesce(Vouchers.Pay_mode, 0) = LPayMethod.Item_id) "
    "Left Join Commissary On Commissary.Comm_id = Vouchers.Collect_id";
const char* kCollectionsOrder = " Order By Vouchers.Trans_date, Vouchers.Trans_type, Vouchers.Trans_id";

const char* kSales =
    "Select Trans_a.Trans_type, Trans_a.Trans_date, Trans_a.Store_id, LTType.Name_a As TransNameA, "
    "LTType.Name_e As TransNameE, Trans_a.Trans_ID, Trans_a.Cust_id, Customers.Cust_name, Customers.Cust_nameE, "
    "Customers.Cust_Code, Trans_a.Net_cost, Trans_a.Amount, Trans_a.Deleted, Trans_a.User_id, Trans_a.Pay_Method_no, "
    "Payment_methods.name_a, Payment_methods.name_e, Trans_a.Comm_id, Commissary.Comm_name "
    "From (((Trans_a Left Join LTType On Trans_a.Trans_type = LTType.Item_id) "
    "Left Join Customers On Trans_a.Cust_id = Customers.Cust_id) "
    "Left Join Payment_methods On Payment_methods.id = Trans_a.Pay_Method_no) "
    "Left Join Commissary On Trans_a.Comm_id = Commissary.Comm_id";
// The representative comes first, so the rows of one stay together, split by store and then put in
// date order.
const char* kSalesOrder =
    " Order By Trans_a.Comm_id, Trans_a.Store_id, Trans_a.Trans_date, Trans_a.Trans_type, Trans_a.Trans_ID";

// Both lookups use this; the name is selected twice, so the second and third columns carry the
// same text.
const char* kRepresentatives = "Select Comm_id, Comm_name, Comm_name From Commissary Order By Comm_id";

}  // namespace

TRep446::TRep446()
    : TReportScreen({.FormName = "Rep446",
                     .ScreenKey = kScreenKey,
                     .Title = {"متحصلات مندوب خلال فترة", "Commissary Collections"},
                     .Template = "446",
                     .Select = kCollections,
                     .OrderBy = kCollectionsOrder}) {
  // The item number has to stay equal to Required in the lookup below, here 1.
  Fx.SetItems({{1, "قم باختيار المحصل", "Please select collector"}});
  Commissary = &Criterion<TLookupCriterion>(TLookupDecl{.Column = "Vouchers.Collect_id",
                                                        .Sql = kRepresentatives,
                                                        .Caption = {"المندوب", "Commissary"},
                                                        .Combo = "xComm",
                                                        .Required = 1});
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{.Column = "Vouchers.Trans_date", .Check = "C1"});
}

TRep457::TRep457()
    : TReportScreen({.FormName = "Rep457",
                     .ScreenKey = kScreenKey,
                     .Title = {"مبيعات مندوب", "Sales commissary"},
                     .Template = "457",
                     .Select = kSales,
                     .OrderBy = kSalesOrder}) {
  Fx.SetItems({{5, "من فضلك اختر اسم المندوب .", "Please Select  commissary Name."}});
  // Ties the report to type 7 whatever the user picks, so a return, type 8, is left out.
  auto& sales = Criterion<TFixedCriterion>(
      std::string("(Trans_a.Trans_type = 7) And (Trans_a.Deleted = 0) And (Trans_a.Postponed = 0)"));
  Commissary = &Criterion<TLookupCriterion>(TLookupDecl{.Column = "Trans_a.Comm_id",
                                                        .Sql = kRepresentatives,
                                                        .Caption = {"مندوب البيع :", "Commissary :"},
                                                        .Combo = "CommIdlist",
                                                        .Required = 5});
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{.Column = "Trans_a.Trans_date", .Check = "cDateRange"});
  // All three criteria are listed, in a different order from their creation: Dates now precedes
  // Commissary.
  WhereOrder({&sales, Dates, Commissary});
  // The lambda reads Dates when it is called, so the text follows the range chosen by then; the
  // screen must still exist at that point.
  Variable("DateName", [this] { return Dates->RangeText(); });
}

void PrintRep446() { ShowReportScreen<TRep446>(); }
void PrintRep457() { ShowReportScreen<TRep457>(); }
