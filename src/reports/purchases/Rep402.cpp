/*
 * Builds a screen that lists purchase invoices (type 5) and returns (type 6) with their vendors.
 * The constructor hands the base class the select, sort order and template, loads the message
 * texts, then creates the filter criteria and fixes their order. The criteria hold the column
 * names they filter on, so these must agree with the table names in the select.
 */
#include "reports/purchases/Rep402.h"

#include "reports/frame/ReportOpeners.h"

namespace {

// Live_cost adds sizes, Signed_cost nets them: an invoice of 100 and a return of 30 total 130 and
// 70. Signed_cost tests for cancellation before type, so a cancelled return gives 0 and not -30.
const char* kSelect =
    "Select Trans_a.Trans_type, Trans_a.Trans_date, LTType.Name_a As TransNameA, LTType.Name_e As TransNameE, "
    "Trans_a.Trans_id, Trans_a.Vendor_id, Vendors.Vendor_name, Vendors.Vendor_nameE, Vendors.Vendor_Code, "
    "Trans_a.Purch_Rej_InvID, Trans_a.Net_cost, Trans_a.Deleted, Trans_a.User_id, Trans_a.Store_id, "
    "Trans_a.Vendor_Inv_ID, "
    // A cancelled document is listed but counts nothing; a return counts against the purchases.
    "Case When Trans_a.Deleted = 0 Then Trans_a.Net_cost Else 0 End As Live_cost, "
    "Case When Trans_a.Deleted <> 0 Then 0 When Trans_a.Trans_type = 6 Then -Trans_a.Net_cost "
    "Else Trans_a.Net_cost End As Signed_cost "
    "From (Trans_a Left Join LTType On Trans_a.Trans_type = LTType.Item_id) "
    "Left Join Vendors On Trans_a.Vendor_id = Vendors.Vendor_id";
// The leading spaces keep this clause apart from the text it is joined to. Invoices come before
// returns, and the store settles ties between documents of equal type, date and number.
const char* kOrderBy = "  Order By Trans_a.Trans_type, Trans_a.Trans_date, Trans_a.Trans_id, Trans_a.Store_id";

}  // namespace

TRep402::TRep402()
    : TReportScreen({.FormName = "Rep402",
                     .ScreenKey = kScreenKey,
                     .Title = {"فواتير المشتريات والمرتجعات", "Purchases & rejections"},
                     .Template = "402",
                     .Select = kSelect,
                     .OrderBy = kOrderBy}) {
  // Message numbers belong to this screen: 4 is the store message here but the vendor message in
  // Rep419.
  Fx.SetItems({
      {1, "جميع السجلات", "All records"},
      {2, "السجلات الملغية", "Deleted records"},
      {3, "السجلات الغير ملغية", "Undeleted records"},
      {4, "من فضلك أدخل رقم المستودع.", "Incorrect Store number."},
      {21, "رقم المورد غير صحيح.", "Incorrect vendor number."},
      {43, "من فضلك أدخل رقم أو أرقام السندات.", "Please enter transaction(s) number(s)."},
      {44, "من فضلك أدخل التاريخ أو مجال الفترة.", "Please enter date or date range."},
  });
  Stores = &Criterion<TStoreCriterion>(TStoreDecl{.Column = "Trans_a.Store_id"});
  Numbers = &Criterion<TNumbersCriterion>(TNumbersDecl{.Column = "Trans_a.Trans_id"});
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{.Column = "Trans_a.Trans_date"});
  Vendor = &Criterion<TPartyCriterion>(TPartyDecl{.Kind = TPartyKind::Vendor, .Column = "Trans_a.Vendor_id"});
  Status = &Criterion<TStatusCriterion>(TStatusDecl{.Column = "Trans_a.Deleted"});
  // Postponed documents are left out only when neither type is ticked.
  Types = &Criterion<TChoiceCriterion>(TChoiceDecl{
      .Entries = {{"C5", {"الفواتير", "Invoices"}, "Trans_a.Trans_type=5"},
                  {"C6", {"المرتجعات", "Rejections"}, "Trans_a.Trans_type=6"}},
      .WhenNone = "(Trans_a.Trans_type In (5,6)) And (Trans_a.Postponed=0)"});
  // No member keeps the user criterion; the local reference serves only to place it in the list
  // below.
  auto& user = Criterion<TUserCriterion>(std::string("Trans_a.User_id"));
  // This order differs from the order of creation, with the document type first and the store
  // last. All seven criteria are named.
  WhereOrder({Types, Numbers, Dates, Vendor, Status, &user, Stores});
}

void PrintRep402() { ShowReportScreen<TRep402>(); }
