/*
 * Builds the screen that lists sales invoices, type 7, and returns, type 8, together. The
 * constructor passes the query to TReportScreen, sets the numbered messages, and creates seven
 * criteria: six stay reachable through fields, while the user criterion is local to the
 * constructor. The query also computes two amounts per row, so deleted documents and returns are
 * already weighed in the rows the report receives.
 */
#include "reports/sales/Rep432.h"

#include "reports/frame/ReportOpeners.h"

namespace {

// For an invoice of 500, a return of 120 and a deleted invoice of 90, Live_cost holds 500, 120 and
// 0, and Signed_cost 500, -120 and 0, so their sums are 620 and 380. The test for deletion comes
// first in Signed_cost, so a deleted return gives 0 rather than a negative amount.
const char* kSelect =
    "Select Trans_a.Trans_type, Trans_a.Trans_date, Trans_a.Store_id, LTType.Name_a As TransNameA, "
    "LTType.Name_e As TransNameE, Trans_a.Trans_id, Trans_a.Cust_id, Customers.Cust_name, Customers.Cust_nameE, "
    "Customers.Cust_Code, Trans_a.Net_cost, Trans_a.Deleted, Trans_a.User_id, Trans_a.Sales_Trans_ID, "
    "Trans_a.Pay_Method_no, Payment_methods.name_a, Payment_methods.name_e, "
    // A cancelled document is listed but counts nothing; a return counts against the sales.
    "Case When Trans_a.Deleted = 0 Then Trans_a.Net_cost Else 0 End As Live_cost, "
    "Case When Trans_a.Deleted <> 0 Then 0 When Trans_a.Trans_type = 8 Then -Trans_a.Net_cost "
    "Else Trans_a.Net_cost End As Signed_cost "
    "From ((Trans_a Left Join LTType On Trans_a.Trans_type = LTType.Item_id) "
    "Left Join Customers On Trans_a.Cust_id = Customers.Cust_id) "
    "Left Join Payment_methods On Payment_methods.id = Trans_a.Pay_Method_no";
// Invoices come before returns, as 7 sorts before 8, and the deleted mark divides each type before
// dates count.
const char* kOrderBy =
    " Order By Trans_a.Trans_type, Trans_a.Deleted, Trans_a.Trans_date, Trans_a.Trans_id, Trans_a.Store_id";

}  // namespace

TRep432::TRep432()
    : TReportScreen({.FormName = "Rep432",
                     .ScreenKey = kScreenKey,
                     .Title = {"المبيعات والمرتجعات", "Sales & rejections"},
                     .Template = "432",
                     .Select = kSelect,
                     .OrderBy = kOrderBy,
                     .Dataset = "dbX"}) {
  // Items 4 to 7 are the numbers the criteria below pass as Message, so renumbering one means
  // changing both places.
  Fx.SetItems({
      {1, "جميع السجلات", "All records"},
      {2, "السجلات الملغية", "Deleted records"},
      {3, "السجلات الغير ملغية", "Undeleted records"},
      {4, "من فضلك أدخل رقم أو أرقام السندات.", "Please enter transaction(s) number(s)."},
      {5, "من فضلك أدخل التاريخ أو مجال الفترة.", "Please enter date or date range."},
      {6, "رقم العميل غير صحيح.", "Incorrect customer number."},
      {7, "من فضلك أدخل رقم المستودع.", "Please,Enter the store number."},
      {8, "نقدي", "Cash"},
      {9, "آجل", "Credit"},
  });
  Stores = &Criterion<TStoreCriterion>(
      TStoreDecl{.Column = "Trans_a.Store_id", .List = TNumberList::Plain, .Message = 7});
  Numbers = &Criterion<TNumbersCriterion>(TNumbersDecl{.Column = "Trans_a.Trans_id", .Message = 4});
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{.Column = "Trans_a.Trans_date", .Message = 5});
  Customer = &Criterion<TPartyCriterion>(TPartyDecl{.Kind = TPartyKind::Customer,
                                                    .Column = "Trans_a.Cust_id",
                                                    .Message = 6,
                                                    .Caption = {"عميل محدد", "Specific customer"},
                                                    .Code = "CustCode",
                                                    .Name = "CustName",
                                                    .SpaceOpens = {"F1", "F4", "CustCode"}});
  // Postponed documents are left out only when neither type is ticked.
  Types = &Criterion<TChoiceCriterion>(TChoiceDecl{
      .Entries = {{"C5", {"الفواتير", "Invoices"}, "Trans_a.Trans_type=7"},
                  {"C6", {"المرتجعات", "Rejections"}, "Trans_a.Trans_type=8"}},
      .WhenNone = "(Trans_a.Trans_type In (7,8)) And (Trans_a.Postponed=0)"});
  Status = &Criterion<TStatusCriterion>(TStatusDecl{.Column = "Trans_a.Deleted"});
  auto& user = Criterion<TUserCriterion>(std::string("Trans_a.User_id"));
  // The list takes all seven criteria, starting with Types; Stores, created first, goes last.
  WhereOrder({Types, Numbers, Dates, Customer, Status, &user, Stores});
}

void PrintRep432() { ShowReportScreen<TRep432>(); }
