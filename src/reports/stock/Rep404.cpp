#include "reports/stock/Rep404.h"

#include <map>
#include <tuple>
#include <vector>

#include "engines/stock/LineValue.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/DatabaseReadError.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "reports/frame/ReportOpeners.h"

namespace {

// Per voucher, what its lines moved at price: into the store (SaleIn) and out of it
// (SaleOut), apart. NetSale is the voucher's own figure: what an addition, an outlay or a
// transfer moved, and for an adjustment what it found less what it lost. The same figures
// at cost (CostIn, CostOut, Netpurch) are worked line by line from kLines, each line worth
// what its batch paid (LineValue.h): 3 bottles found worth 24.75 and 17 tablets lost worth
// 9.34 are 15.41, so the totals in and out are the stock's change.
const char* kSelect =
    "Select Trans_a.Trans_type, Trans_a.Store_id, Trans_a.Trans_id, Trans_a.Trans_date, LTType.Name_a As TransTypeA, "
    "LTType.Name_e As TransTypeE, secUsers.User_Name, Trans_a.Deleted, a.NetSale, a.SaleIn, a.SaleOut "
    "From ((Trans_a Inner Join (Select Trans_b.Store_id, Trans_b.Trans_type, Trans_b.Trans_id, "
    "Sum(Case When Trans_b.Trans_type = 3 And Trans_b.Qty_out > Trans_b.Qty_in Then -1 Else 1 End * Trans_b.Price * "
    "Trans_b.Qty) As NetSale, "
    "Sum(Case When Trans_b.Qty_out > Trans_b.Qty_in Then 0 Else Trans_b.Price * Trans_b.Qty End) As SaleIn, "
    "Sum(Case When Trans_b.Qty_out > Trans_b.Qty_in Then Trans_b.Price * Trans_b.Qty Else 0 End) As SaleOut "
    "From Trans_b Group By Trans_b.Store_id, Trans_b.Trans_type, Trans_b.Trans_id) a "
    "On Trans_a.Store_id = a.Store_id And Trans_a.Trans_type = a.Trans_type And Trans_a.Trans_id = a.Trans_id) "
    "Left Join secUsers On Trans_a.User_id = secUsers.User_id) "
    "Left Join LTType On Trans_a.Trans_type = LTType.Item_id";
// The type first: its vouchers make one group with one subtotal.
const char* kOrderBy = " Order By Trans_a.Trans_type, Trans_a.Store_id, Trans_a.Trans_date, Trans_a.Trans_id";

// The lines of the listed vouchers (Columns of Trans_b); the report's conditions follow
// (they name Trans_a only).
std::string linesSelect(const std::string& columns) {
  return "Select " + columns +
         " From Trans_b Inner Join Trans_a On Trans_a.Store_id = Trans_b.Store_id And Trans_a.Trans_type = "
         "Trans_b.Trans_type And Trans_a.Trans_id = Trans_b.Trans_id";
}

using TVoucherKey = std::tuple<long long, long long, long long>;  // store, type, number

TVoucherKey KeyOf(const std::vector<db::Value>& row) {
  return {row[0].AsInteger(), row[1].AsInteger(), row[2].AsInteger()};
}

Currency Money(const db::Value& v) { return v.isNull() ? Currency{} : v.AsCurrency(); }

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

void TRep404_::OpenData(const BoundCriteria& where) {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."), this);
  const std::string condition = where.empty() ? std::string() : " Where " + where.sql;
  // What each batch the lines name was bought at, read once per batch.
  TBoughtCosts bought;
  std::string error, sql;
  if (!bought.ReadAll(*conn->Db(), linesSelect("Distinct Trans_b.Item_id, Trans_b.Batch_id, Trans_b.Exp_date") + condition,
                      where.params, error, sql))
    RaiseDatabaseReadError(error, sql, this);
  const std::string lines =
      linesSelect("Trans_b.Store_id, Trans_b.Trans_type, Trans_b.Trans_id, Trans_b.Qty, Trans_b.Unit_qty, Trans_b.Cost, "
                  "Case When Trans_b.Qty_out > Trans_b.Qty_in Then 1 Else 0 End As Outgoing, Trans_b.Item_id, "
                  "Trans_b.Batch_id, Trans_b.Exp_date") +
      condition;
  const auto r = conn->Db()->query(lines, where.params);
  if (!r) RaiseDatabaseReadError(r.error, lines, this);
  std::map<TVoucherKey, TAtCost> values;
  for (const auto& row : r.rows) {
    const Currency value =
        bought.LineValue(row[7].isNull() ? "" : row[7].AsString(), db::ValueInt(row[8]), db::ValueInt(row[9]),
                         Money(row[3]), Money(row[4]), Money(row[5]));
    TAtCost& v = values[KeyOf(row)];
    (row[6].AsInteger() != 0 ? v.Out : v.In) += value;
  }
  SetLastStatement({kSelect + condition + kOrderBy, where.params});
  OpenQuery("dbx", LastStatement().sql, where.params, [values = std::move(values)](db::Dataset& d) {
    for (const char* f : {"Netpurch", "CostIn", "CostOut", "LiveNetpurch", "LiveCostIn", "LiveCostOut", "LiveChange"})
      d.AddCalcField(f, db::FieldType::Currency);
    d.OnCalcFields = [values](db::Dataset& ds) {
      const TVoucherKey key{ds.FieldByName("Store_id").AsInteger(), ds.FieldByName("Trans_type").AsInteger(),
                            ds.FieldByName("Trans_id").AsInteger()};
      const auto it = values.find(key);
      const TAtCost v = it == values.end() ? TAtCost{} : it->second;
      // An adjustment's net is what it found less what it lost; another voucher's is what it moved.
      const Currency net = std::get<1>(key) == 3 ? v.In - v.Out : v.In + v.Out;
      // A cancelled voucher is listed but counts nothing.
      const bool live = !ds.FieldByName("Deleted").AsBoolean();
      ds.FieldByName("Netpurch").setAsCurrency(net);
      ds.FieldByName("CostIn").setAsCurrency(v.In);
      ds.FieldByName("CostOut").setAsCurrency(v.Out);
      ds.FieldByName("LiveNetpurch").setAsCurrency(live ? net : Currency{});
      ds.FieldByName("LiveCostIn").setAsCurrency(live ? v.In : Currency{});
      ds.FieldByName("LiveCostOut").setAsCurrency(live ? v.Out : Currency{});
      ds.FieldByName("LiveChange").setAsCurrency(live ? v.In - v.Out : Currency{});
    };
  });
}

void PrintRep404() { ShowReportScreen<TRep404_>(); }
