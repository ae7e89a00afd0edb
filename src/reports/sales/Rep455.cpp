/*
 * Lists postponed sales from Trans_a through the shared postponed bills screen. This class
 * supplies only the select, the order, the titles and the "7,11" argument; it creates no criteria
 * of its own.
 */
#include "reports/sales/Rep455.h"

#include "reports/frame/ReportOpeners.h"

namespace {

// Left joins keep a bill that has no matching customer, type or payment method.
const char* kSelect =
    "Select Trans_a.Trans_type, Trans_a.Trans_date, Trans_a.Store_id, LTType.Name_a As TransNameA, "
    "LTType.Name_e As TransNameE, Trans_a.Trans_id, Trans_a.Cust_id, Customers.Cust_name, Customers.Cust_nameE, "
    "Customers.Cust_Code, Trans_a.Net_cost, Trans_a.Amount, Trans_a.Deleted, Trans_a.User_id, "
    "Trans_a.Pay_Method_no, Payment_methods.name_a, Payment_methods.name_e "
    "From ((Trans_a Left Join LTType On Trans_a.Trans_type = LTType.Item_id) "
    "Left Join Customers On Trans_a.Cust_id = Customers.Cust_id) "
    "Left Join Payment_methods On Payment_methods.id = Trans_a.Pay_Method_no";
// The store comes last to settle the order of bills that share a date, type and number.
const char* kOrderBy = " Order By Trans_a.Trans_date, Trans_a.Trans_type, Trans_a.Trans_id, Trans_a.Store_id";

}  // namespace

// Dataset is named because template "455" reads "dbX".
TRep455::TRep455()
    : TPostponedBillsScreen({.FormName = "Rep455",
                             .ScreenKey = kScreenKey,
                             .Title = {"الفواتير المعلقة مبيعات", "Postponed Sales Bills"},
                             .Template = "455",
                             .Select = kSelect,
                             .OrderBy = kOrderBy,
                             .Dataset = "dbX"},
                            "7,11") {}

void PrintRep455() { ShowReportScreen<TRep455>(); }
