#include "reports/stock/Rep404.h"

#include "reports/frame/ReportOpeners.h"

namespace {

// Per voucher, what its lines moved at cost and at price: into the store (CostIn, SaleIn)
// and out of it (CostOut, SaleOut), apart. Netpurch and NetSale are a voucher's own figure:
// what an addition, an outlay or a transfer moved, and for an adjustment what it found less
// what it lost (3 bottles found worth 24.75 and 17 tablets lost worth 9.34 are 15.41), so
// the totals in and out are the stock's change.
const char* kSelect =
    "Select Trans_a.Trans_type, Trans_a.Store_id, Trans_a.Trans_id, Trans_a.Trans_date, LTType.Name_a As TransTypeA, "
    "LTType.Name_e As TransTypeE, secUsers.User_Name, Trans_a.Deleted, a.Netpurch, a.NetSale, a.CostIn, a.CostOut, "
    "a.SaleIn, a.SaleOut, "
    // A cancelled voucher is listed but counts nothing.
    "Case When Trans_a.Deleted = 0 Then a.Netpurch Else 0 End As LiveNetpurch, "
    "Case When Trans_a.Deleted = 0 Then a.CostIn Else 0 End As LiveCostIn, "
    "Case When Trans_a.Deleted = 0 Then a.CostOut Else 0 End As LiveCostOut, "
    "Case When Trans_a.Deleted = 0 Then a.CostIn - a.CostOut Else 0 End As LiveChange "
    "From ((Trans_a Inner Join (Select Trans_b.Store_id, Trans_b.Trans_type, Trans_b.Trans_id, "
    "Sum(Case When Trans_b.Trans_type = 3 And Trans_b.Qty_out > Trans_b.Qty_in Then -1 Else 1 End * Trans_b.Cost * "
    "Trans_b.Qty) As Netpurch, "
    "Sum(Case When Trans_b.Trans_type = 3 And Trans_b.Qty_out > Trans_b.Qty_in Then -1 Else 1 End * Trans_b.Price * "
    "Trans_b.Qty) As NetSale, "
    "Sum(Case When Trans_b.Qty_out > Trans_b.Qty_in Then 0 Else Trans_b.Cost * Trans_b.Qty End) As CostIn, "
    "Sum(Case When Trans_b.Qty_out > Trans_b.Qty_in Then Trans_b.Cost * Trans_b.Qty Else 0 End) As CostOut, "
    "Sum(Case When Trans_b.Qty_out > Trans_b.Qty_in Then 0 Else Trans_b.Price * Trans_b.Qty End) As SaleIn, "
    "Sum(Case When Trans_b.Qty_out > Trans_b.Qty_in Then Trans_b.Price * Trans_b.Qty Else 0 End) As SaleOut "
    "From Trans_b Group By Trans_b.Store_id, Trans_b.Trans_type, Trans_b.Trans_id) a "
    "On Trans_a.Store_id = a.Store_id And Trans_a.Trans_type = a.Trans_type And Trans_a.Trans_id = a.Trans_id) "
    "Left Join secUsers On Trans_a.User_id = secUsers.User_id) "
    "Left Join LTType On Trans_a.Trans_type = LTType.Item_id";
// The type first: its vouchers make one group with one subtotal.
const char* kOrderBy = " Order By Trans_a.Trans_type, Trans_a.Store_id, Trans_a.Trans_date, Trans_a.Trans_id";

}  // namespace

TRep404_::TRep404_()
    : TReportScreen({.FormName = "Rep404_",
                     .ScreenKey = kScreenKey,
                     .Title = {"سندات الإدخال والإخراج والتحويل", "Additions and outlays and Transfers"},
                     .Template = "404_",
                     .Select = kSelect,
                     .OrderBy = kOrderBy}) {
  Fx.SetItems({
      {1, "من فضلك أدخل التاريخ أو مجال الفترة.", "Please enter date or date range."},
      {2, "من فضلك أدخل رقم المستودع.", "Please, Enter the Store number."},
      {11, "جميع السجلات", "All records"},
      {12, "السجلات الملغية فقط", "Deleted records only"},
      {13, "السجلات الغير ملغية فقط", "Undeleted records only"},
  });
  Stores = &Criterion<TStoreCriterion>(TStoreDecl{.Column = "Trans_a.Store_id", .Message = 2});
  Dates = &Criterion<TDateRangeCriterion>(TDateRangeDecl{
      .Column = "Trans_a.Trans_date", .Message = 1, .Check = "C2"});
  Types = &Criterion<TChoiceCriterion>(TChoiceDecl{
      .Entries = {{"C3", {"سندات الإضافة", "Additions vouchers"}, "Trans_a.Trans_type=1"},
                  {"C4", {"سندات الإخراج", "Outlay vouchers"}, "Trans_a.Trans_type=2"},
                  {"C5", {"سندات التحويل", "Transfer vouchers"}, "Trans_a.Trans_type=4"},
                  {"C6", {"سندات التسوية", "Adjustment vouchers"}, "Trans_a.Trans_type=3"}},
      .WhenNone = "Trans_a.Trans_type In (1,2,3,4)"});
  Status = &Criterion<TStatusCriterion>(TStatusDecl{.Column = "Trans_a.Deleted",
                                                    .All = 11,
                                                    .Deleted = 12,
                                                    .Undeleted = 13,
                                                    .Caption = {"نوع السجلات", "Records type"},
                                                    .Combo = "R1"});
  WhereOrder({Stores, Types, Dates, Status});
}

void PrintRep404() { ShowReportScreen<TRep404_>(); }
