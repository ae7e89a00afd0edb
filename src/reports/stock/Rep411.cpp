/*
 * Lists stock vouchers of types 1 to 4, one row each, almost wholly by declaration. The
 * constructor hands the base screen a fixed statement, sort order and template, then registers the
 * criteria that narrow it. Nothing is overridden, so reading and printing follow the base class,
 * and the opener only shows the screen.
 */
#include "reports/stock/Rep411.h"

#include "reports/frame/ReportOpeners.h"

namespace {

// Both are left joins, so a voucher whose type or user has no matching row is still listed, with
// those names null.
const char* kSelect =
    "Select Trans_a.Trans_date, Trans_a.Store_id, LTType.Name_a As TransTypeA, LTType.Name_e As TransTypeE, "
    "Trans_a.Trans_id, Trans_a.Remarks, secUsers.User_Name, Trans_a.Deleted "
    "From (Trans_a Left Join LTType On Trans_a.Trans_type = LTType.Item_id) "
    "Left Join secUsers On Trans_a.User_id = secUsers.User_id";
// Both engines list the rows in one order.
const char* kOrderBy = " Order By Trans_a.Store_id, Trans_a.Trans_date, Trans_a.Trans_type, Trans_a.Trans_id";

}  // namespace

TRep411::TRep411()
    : TReportScreen({.FormName = "Rep411",
                     .ScreenKey = kScreenKey,
                     .Title = {"حركات الأصناف", "Items transactions"},
                     .Template = "411",
                     .Select = kSelect,
                     .OrderBy = kOrderBy}) {
  Fx.SetItems({
      {1, "جميع السجلات", "All records"},
      {2, "السجلات الملغية فقط", "Deleted records only"},
      {3, "السجلات الغير ملغية فقط", "Undeleted records only"},
      {43, "من فضلك أدخل رقم أو أرقام السندات.", "Please enter transaction(s) number(s)."},
      {44, "من فضلك أدخل التاريخ أو مجال الفترة.", "Please enter date or date range."},
      {45, "من فضلك أدخل رقم المستودع.", "Please, Enter the Store Number."},
  });
  Stores = &Criterion<TStoreCriterion>(TStoreDecl{.Column = "Trans_a.Store_id", .Message = 45});
  Numbers = &Criterion<TNumbersCriterion>(TNumbersDecl{.Column = "Trans_a.Trans_id"});
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{.Column = "Trans_a.Trans_date"});
  // Trans_a holds other voucher types too, such as the 5 to 8 of the bonus report. WhenNone
  // therefore names the four types, so that leaving every box clear does not widen the list to
  // them.
  Types = &Criterion<TChoiceCriterion>(TChoiceDecl{
      .Entries = {{"C4", {"إضافة", "Addition"}, "Trans_a.Trans_type=1"},
                  {"C5", {"إخراج", "Outlay"}, "Trans_a.Trans_type=2"},
                  {"C6", {"تسوية", "Adjustment"}, "Trans_a.Trans_type=3"},
                  {"C7", {"تحويل", "Transfer "}, "Trans_a.Trans_type=4"}},
      .WhenNone = "Trans_a.Trans_type In (1,2,3,4)"});
  Status = &Criterion<TStatusCriterion>(TStatusDecl{.Column = "Trans_a.Deleted", .Combo = "Status"});
  WhereOrder({Stores, Types, Numbers, Dates, Status});
}

void PrintRep411() { ShowReportScreen<TRep411>(); }
