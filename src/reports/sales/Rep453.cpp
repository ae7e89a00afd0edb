/*
 * Sets up a list of point-of-sale documents of types 7 and 8 from Trans_pos_a. The constructor
 * gives the frame a fixed select and order, then creates the criteria, each tied to a column of
 * that table. WhereOrder names the criteria whose conditions narrow the select, and PrintRep453
 * opens the screen.
 */
#include "reports/sales/Rep453.h"

#include "reports/frame/ReportOpeners.h"

namespace {

// The left joins keep a document whose type or customer has no row; its names are then null.
// Signed_cost tests Deleted before the type, so a cancelled return gives 0 and not a negative. A
// sale of 100, a return of 30 and a cancelled sale of 50 give 100, -30 and 0, in sum 70, while
// Live_cost gives 100, 30 and 0.
const char* kSelect =
    "Select Trans_pos_a.Trans_type, Trans_pos_a.Store_id, Trans_pos_a.Trans_date, LTType.Name_a As TransNameA, "
    "LTType.Name_e As TransNameE, Trans_pos_a.Trans_id, Trans_pos_a.Cust_id, Customers.Cust_name, "
    "Customers.Cust_nameE, Trans_pos_a.Net_cost, Trans_pos_a.Deleted, Trans_pos_a.User_id, "
    "Trans_pos_a.Rej_Trans_id, Trans_pos_a.Rej_Store_id, Trans_pos_a.Rej_Cashier_id, "
    // A cancelled document is listed but counts nothing; a return counts against the sales.
    "Case When Trans_pos_a.Deleted = 0 Then Trans_pos_a.Net_cost Else 0 End As Live_cost, "
    "Case When Trans_pos_a.Deleted <> 0 Then 0 When Trans_pos_a.Trans_type = 8 Then -Trans_pos_a.Net_cost "
    "Else Trans_pos_a.Net_cost End As Signed_cost "
    "From (Trans_pos_a Left Join LTType On Trans_pos_a.Trans_type = LTType.Item_id) "
    "Left Join Customers On Trans_pos_a.Cust_id = Customers.Cust_id";
const char* kOrderBy =
    " Order By Trans_pos_a.Trans_type, Trans_pos_a.Deleted, Trans_pos_a.Trans_date, Trans_pos_a.Trans_id, "
    "Trans_pos_a.Store_id";

}  // namespace

TRep453::TRep453()
    : TReportScreen({.FormName = "Rep453",
                     .ScreenKey = kScreenKey,
                     .Title = {"مبيعات ومرتجعات نقاط البيع", "POS  Sales & rejections"},
                     .Template = "453",
                     .Select = kSelect,
                     .OrderBy = kOrderBy}) {
  // The criteria below refer to these texts by number (7 for the store, 4 for the numbers, 5 for
  // the dates), so renumber both sides together.
  Fx.SetItems({
      {1, "جميع السجلات", "All records"},
      {2, "السجلات الملغية", "Deleted records"},
      {3, "السجلات الغير ملغية", "Undeleted records"},
      {4, "من فضلك أدخل رقم أو أرقام السندات.", "Please enter transaction(s) number(s)."},
      {5, "من فضلك أدخل التاريخ أو مجال الفترة.", "Please enter date or date range."},
      {6, "رقم العميل غير صحيح.", "Incorrect customer number."},
      {7, "من فضلك أدخل رقم المستودع.", "Please,Enter the store number."},
      {8, "نقدي.", "Cash."},
      {9, "آجل.", "Credit."},
  });
  Stores = &Criterion<TStoreCriterion>(TStoreDecl{.Column = "Trans_pos_a.Store_id",
                                                  .List = TNumberList::Plain,
                                                  .Optional = true,
                                                  .PublishUnticked = true,
                                                  .Message = 7});
  Numbers = &Criterion<TNumbersCriterion>(TNumbersDecl{.Column = "Trans_pos_a.Trans_id", .Message = 4});
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{.Column = "Trans_pos_a.Trans_date", .Message = 5});
  // With neither box ticked, WhenNone still holds the list to types 7 and 8.
  Types = &Criterion<TChoiceCriterion>(TChoiceDecl{
      .Entries = {{"C5", {"الفواتير", "Invoices"}, "Trans_pos_a.Trans_type=7"},
                  {"C6", {"المرتجعات", "Rejections"}, "Trans_pos_a.Trans_type=8"}},
      .WhenNone = "Trans_pos_a.Trans_type In (7,8)"});
  // This filters on the column that zeroes the computed costs, so a list of cancelled documents
  // alone shows 0 in Live_cost and Signed_cost.
  Status = &Criterion<TStatusCriterion>(TStatusDecl{.Column = "Trans_pos_a.Deleted"});
  auto& user = Criterion<TUserCriterion>(std::string("Trans_pos_a.User_id"));
  WhereOrder({Types, Numbers, Dates, Status, &user, Stores});
}

void PrintRep453() { ShowReportScreen<TRep453>(); }
