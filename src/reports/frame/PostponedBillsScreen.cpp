/*
 * Builds the screen from three criteria the user fills in and three that have no control, two
 * fixed conditions and the user restriction.
 */
#include "reports/frame/PostponedBillsScreen.h"

TPostponedBillsScreen::TPostponedBillsScreen(TReportSetup setup, const std::string& Types)
    : TReportScreen(std::move(setup)) {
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
  // Types goes into the SQL text as written, so it must be a non-empty list of numbers: "7,11"
  // gives In (7,11).
  auto& kind = Criterion<TFixedCriterion>("(Trans_a.Trans_type In (" + Types + ")) And (Trans_a.Postponed<>0)");
  // The comparison is strict: a net cost of 100 with 60 paid is listed, with 100 paid it is not.
  auto& open = Criterion<TFixedCriterion>(std::string(
      "(Trans_a.Deleted=0) And (Trans_a.Pay_Method_no=1) And (Trans_a.Amount<Trans_a.Net_cost)"));
  auto& user = Criterion<TUserCriterion>(std::string("Trans_a.User_id"));
  WhereOrder({&kind, Numbers, Dates, &open, &user, Stores});
}
