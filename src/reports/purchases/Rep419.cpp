/*
 * Builds a screen that lists purchase orders with their vendors. The constructor passes the query
 * parts to the base class, loads the messages, creates the criteria the user can set, and adds one
 * fixed condition on the document type. Several criteria name their messages by number, so the
 * message table and those declarations must change together.
 */
#include "reports/purchases/Rep419.h"

#include "reports/frame/ReportOpeners.h"

namespace {

// The left join keeps an order whose vendor row is missing, with null vendor names.
const char* kSelect =
    "Select Purchase_a.*, Vendors.Vendor_name, Vendors.Vendor_nameE, Vendors.Vendor_Code "
    "From Purchase_a Left Join Vendors On Purchase_a.Vendor_id = Vendors.Vendor_id";
// The leading space separates this clause from the text before it. The store decides between
// orders that share a number.
const char* kOrderBy = " Order By Purchase_a.Trans_id, Purchase_a.Store_id";

}  // namespace

TRep419::TRep419()
    : TReportScreen({.FormName = "Rep419",
                     .ScreenKey = kScreenKey,
                     .Title = {"طلبات الشراء", "Purchase orders"},
                     .Template = "419",
                     .Select = kSelect,
                     .OrderBy = kOrderBy}) {
  Fx.SetItems({
      {1, "جميع السجلات", "All records"},
      {2, "السجلات الملغية", "Deleted records"},
      {3, "السجلات الغير ملغية", "Undeleted records"},
      {4, "رقم المورد غير صحيح.", "Incorrect vendor number."},
      {5, "من فضلك أدخل رقم المستودع.", "Please, Enter the store number."},
      // A ticked number list left blank reads as no numbers.
      {43, "لاتوجد أرقام.", "No numbers."},
  });
  // Message 5 is named explicitly because 4, the store message in Rep402, is the vendor message
  // here.
  Stores = &Criterion<TStoreCriterion>(
      TStoreDecl{.Column = "Purchase_a.Store_id", .Message = 5, .Check = "C5", .Edit = "F5", .Button = "B5"});
  Numbers = &Criterion<TNumbersCriterion>(
      TNumbersDecl{.Column = "Purchase_a.Trans_id", .List = TNumberList::Ranges, .Check = "C1", .Edit = "F1"});
  // No date message of its own: the frame's.
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{.Column = "Purchase_a.Trans_date", .Message = 0, .Check = "C2"});
  // Message 4 refers to the vendor text in the table above.
  Vendor = &Criterion<TPartyCriterion>(TPartyDecl{.Kind = TPartyKind::Vendor,
                                                  .Column = "Purchase_a.Vendor_id",
                                                  .Message = 4,
                                                  .Caption = {"كود المورد", "Vendor Code"},
                                                  .Check = "C3",
                                                  .Button = "B3",
                                                  .Id = "F3",
                                                  .SpaceOpens = {"F3", "F5", "VendorCode"}});
  Status = &Criterion<TStatusCriterion>(TStatusDecl{.Column = "Purchase_a.Deleted", .Combo = "F4"});
  // Lacking-items lists share the table and are never listed.
  auto& orders = Criterion<TFixedCriterion>(std::string("Purchase_a.Trans_type=1"));
  // The fixed type condition goes last, after the user's choices, and is held only by a local
  // reference because nothing else in the class needs it.
  WhereOrder({Numbers, Dates, Vendor, Status, Stores, &orders});
}

void PrintRep419() { ShowReportScreen<TRep419>(); }
