/*
 * Supplies the purchase query and its order to TPostponedBillsScreen, with the list "5,10" passed
 * as a separate argument, and opens the screen through ShowReportScreen.
 */
#include "reports/purchases/Rep456.h"

#include "reports/frame/ReportOpeners.h"

namespace {

// Left joins keep a bill whose type, vendor or payment method has no match, leaving those names
// null. Due is worked out in the query: Net_cost 500 with Amount 200 gives 300.
const char* kSelect =
    "Select Trans_a.Trans_type, Trans_a.Trans_date, Trans_a.Store_id, LTType.Name_a As TransNameA, "
    "LTType.Name_e As TransNameE, Trans_a.Trans_id, Trans_a.Cust_id, Vendors.Vendor_name, Vendors.Vendor_nameE, "
    "Vendors.Vendor_Code, Trans_a.Net_cost, (Trans_a.Net_cost - Trans_a.Amount) As Due, Trans_a.Deleted, "
    "Trans_a.User_id, Trans_a.Pay_Method_no, Payment_methods.name_a, Payment_methods.name_e "
    "From ((Trans_a Left Join LTType On Trans_a.Trans_type = LTType.Item_id) "
    "Left Join Vendors On Trans_a.Vendor_id = Vendors.Vendor_id) "
    "Left Join Payment_methods On Payment_methods.id = Trans_a.Pay_Method_no";
// Trans_id settles the order between bills of the same date and type.
const char* kOrderBy = " Order By Trans_a.Trans_date, Trans_a.Trans_type, Trans_a.Trans_id";

}  // namespace

TRep456::TRep456()
    : TPostponedBillsScreen({.FormName = "Rep456",
                             .ScreenKey = kScreenKey,
                             .Title = {"الفواتير المعلقة مشتريات", "Postponed Purchase Bills"},
                             .Template = "456",
                             .Select = kSelect,
                             .OrderBy = kOrderBy},
                            "5,10") {}

void PrintRep456() { ShowReportScreen<TRep456>(); }
