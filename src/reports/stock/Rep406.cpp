#include "reports/stock/Rep406.h"

#include <map>
#include <vector>

#include "engines/stock/BatchCost.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/report/Report.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "reports/frame/ReportOpeners.h"
#include "reports/frame/ReportPickers.h"

namespace {

// Every movement behind the stock of an item in a store (Totals) or of a batch (Detailed),
// summed into the printed columns so that In - Out + Sales returns - Purchase returns is the
// stock: In holds additions, adjustments, purchases and the transfers the store received;
// Out holds outlays, adjustments, the transfers it sent, sales and the till's sales; the
// till's returns are sales returns. A kit's lines count on its parts, as its stock does.
std::string movements(bool batches) {
  const std::string keys = batches ? "Item_id, Store_id, Batch_id, Exp_date" : "Item_id, Store_id";
  const std::string batch = batches ? ", Batch_id, Exp_date" : "";
  const std::string sentBatch = batches ? ", Trans_b.Batch_id, Trans_b.Exp_date" : "";
  const std::string kitBatch = batches ? ", k.Batch_id, k.Exp_date" : "";
  const std::string notKit = " And Not Exists (Select 1 From Items i Where i.Item_id = L0.Item_id And i.Is_asm <> 0)";
  // What a kit's line moved is the rows it recorded of its parts (KitLine.h), counted as a
  // line of that type would count.
  const std::string kitRows =
      "Select k.Item_id, k.Store_id" + kitBatch +
      ", Case When k.Trans_type In (1, 3, 4, 5) Then k.Qty_in Else 0 End, "
      "Case When k.Trans_type In (2, 3, 4, 7) Then k.Qty_out Else 0 End, "
      "Case When k.Trans_type = 8 Then k.Qty_in Else 0 End, Case When k.Trans_type = 6 Then k.Qty_out Else 0 End "
      "From Trans_kit_parts k Inner Join Trans_b b On b.Store_id = k.Store_id And b.Trans_type = k.Trans_type And "
      "b.Trans_id = k.Trans_id And b.Row_id = k.Row_id Where k.Till = 0 And k.Trans_type Between 1 And 8 And "
      "b.Deleted = 0 Union All Select k.Item_id, k.Store_id" + kitBatch +
      ", 0, Case When k.Trans_type = 7 Then k.Qty_out Else 0 End, Case When k.Trans_type = 8 Then k.Qty_in Else 0 End, "
      "0 From Trans_kit_parts k Inner Join Trans_pos_b b On b.Store_id = k.Store_id And b.Trans_type = k.Trans_type "
      "And b.Trans_id = k.Trans_id And b.Cashier_id = k.Cashier_id And b.Row_id = k.Row_id Where k.Till = 1 And "
      "k.Trans_type In (7, 8) And b.Deleted = 0";
  return "(Select " + keys +
         ", Sum(QIn) As StockIn, Sum(QOut) As StockOut, Sum(QSalesRet) As SalesReject, "
         "Sum(QPurRet) As PurReject From ("
         "Select Item_id, Store_id" + batch +
         ", Case When Trans_type In (1, 3, 4, 5) Then Qty_in Else 0 End As QIn, "
         "Case When Trans_type In (2, 3, 4, 7) Then Qty_out Else 0 End As QOut, "
         "Case When Trans_type = 8 Then Qty_in Else 0 End As QSalesRet, "
         "Case When Trans_type = 6 Then Qty_out Else 0 End As QPurRet "
         "From Trans_b L0 Where Trans_type Between 1 And 8 And Deleted = 0" + notKit +
         " Union All Select Trans_b.Item_id, Trans_a.TStore_id" + sentBatch +
         ", Trans_b.Qty_out, 0, 0, 0 From Trans_b Inner Join Trans_a On Trans_a.Store_id = Trans_b.Store_id "
         "And Trans_a.Trans_type = Trans_b.Trans_type And Trans_a.Trans_ID = Trans_b.Trans_id "
         "Where Trans_b.Trans_type = 4 And Trans_b.Deleted = 0 "
         "Union All Select Item_id, Store_id" + batch +
         ", 0, Case When Trans_type = 7 Then Qty_out Else 0 End, Case When Trans_type = 8 Then Qty_in Else 0 End, 0 "
         "From Trans_pos_b L0 Where Trans_type In (7, 8) And Deleted = 0" + notKit + " Union All " + kitRows +
         ") Q Group By " + keys + ")";
}

std::string totalsSelect() {
  return "Select Items_stock.Store_id, Items.Group_id, Items_stock.Item_id, Items.Name_a, Items.Name_e, "
         "IGroups.Group_name, IGroups.Group_name_e, Sum(Items_stock.Qty_in) As Total_in, "
         "Sum(Items_stock.Qty_out) As Total_out, Sum(Items_stock.Qty_book) As Total_book, "
         "Sum(Items_stock.Qty_in - Items_stock.Qty_out) As Stock, Items.Unit_id, LUnit.Name_a As UnitnameA, "
         "LUnit.Name_e As UnitnameE, M.StockOut, M.PurReject, M.StockIn, M.SalesReject, Items_units.Cost, "
         "Items_units.Price, Items_units.Cost As Purch, Items_units.Price As Pr "
         "From ((((Items_stock Left Join Items On Items_stock.Item_id = Items.Item_id) "
         "Left Join IGroups On Items.Group_id = IGroups.Group_id) "
         "Left Join LUnit On Items.Unit_id = LUnit.Item_id) "
         "Left Join " +
         movements(false) +
         " M On M.Item_id = Items_stock.Item_id And M.Store_id = Items_stock.Store_id) "
         "Left Join Items_units On Items_units.Item_id = Items_stock.Item_id And Items_units.Unit_id = Items.Unit_id";
}
const char* kTotalsGroupBy =
    " Group By Items.Group_id, Items_stock.Store_id, Items_stock.Item_id, Items.Name_a, Items.Name_e, "
    "IGroups.Group_name, IGroups.Group_name_e, Items.Unit_id, LUnit.Name_a, LUnit.Name_e, M.StockOut, M.PurReject, "
    "M.StockIn, M.SalesReject, Items_units.Cost, Items_units.Price, Items.Qty_order";

std::string batchKeys(const char* alias) {
  const std::string a = alias;
  return a + ".Item_id = Items_stock.Item_id And " + a + ".Store_id = Items_stock.Store_id And " + a +
         ".Batch_id = Items_stock.Batch_id And " + a + ".Exp_date = Items_stock.Exp_date";
}

// Per batch, the figures of its base unit's cost (BatchCost.h): its own purchase price in
// it, what it cost in the unit it was bought in and that unit's factor (read once per batch
// of the store's data: the report lists a store's every batch), the unit's last cost.
std::string detailedSelect() {
  return "Select Items_stock.Store_id, Items_stock.Item_id, Items.Name_a, Items.Name_e, Items.Group_id, "
         "IGroups.Group_name, IGroups.Group_name_e, Items_stock.Batch_id, Items_stock.Exp_date, Items.Use_date, "
         "Items_stock.Qty_in, Items_stock.Qty_out, Items_stock.Qty_book, Items_stock.Qty_in - Items_stock.Qty_out As Stock, "
         "Items.Unit_id, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE, M.StockOut, M.PurReject, "
         "M.StockIn, M.SalesReject, "
         "Items_units.Price, Items_units.Cost, Items_prices.Sales_Price, Items_prices.Purch_Price, "
         "Case When Items_prices.Purch_Price > 0 Then Items_prices.Purch_Price Else Items_units.Cost End As Purch, "
         "Case When Items_prices.Sales_Price > 0 Then Items_prices.Sales_Price Else Items_units.Price End As Pr, "
         "Items_units.Qty As UnitFactor, " +
         BoughtCostJoinedColumns() +
         " From (((((Items_stock Left Join Items On Items_stock.Item_id = Items.Item_id) "
         "Left Join IGroups On Items.Group_id = IGroups.Group_id) "
         "Left Join LUnit On Items.Unit_id = LUnit.Item_id) "
         "Left Join " +
         movements(true) + " M On " + batchKeys("M") +
         ") Left Join Items_units On Items_units.Item_id = Items_stock.Item_id And Items_units.Unit_id = Items.Unit_id) "
         "Left Join Items_prices On Items_prices.Item_id = Items_stock.Item_id And Items_prices.Unit_id = "
         "Items_units.Unit_id And Items_prices.Batch_ID = Items_stock.Batch_id And Items_prices.Exp_Date = "
         "Items_stock.Exp_date" +
         BoughtCostJoins("Items_stock.Item_id", "Items_stock.Batch_id", "Items_stock.Exp_date");
}

// A whole number of units and the rest in base units.
void split(Currency qty, Currency factor, Currency& units, Currency& rest) {
  if (factor <= Currency::fromInt(1)) {
    units = Currency();
    rest = qty;
    return;
  }
  const int64_t whole = qty.raw() / factor.raw();
  units = Currency::fromInt(whole);
  rest = qty - factor * whole;
}

// A column of the statement's rows by name (-1 when it has none).
int ColumnOf(const db::Dataset& ds, const char* name) {
  for (int i = 0; i < ds.FieldCount(); ++i)
    if (ui::SameTextCI(ds.Fields(i).Name(), name)) return i;
  return -1;
}

// The figures of what a base unit of the batch on a row of the detailed statement cost
// (BatchCost.h), that cost, and its price (Pr: the batch's own sales price, else the unit's).
struct TBatchPrices {
  TBatchCostParts Parts;
  Currency Purch, Pr;
};
TBatchPrices BatchPricesAt(const db::Dataset& ds, int row) {
  const auto money = [&](int i) { return i < 0 || ds.ValueAt(row, i).isNull() ? Currency{} : ds.ValueAt(row, i).AsCurrency(); };
  const int factor = ColumnOf(ds, "UnitFactor");
  const TBatchCostParts parts{money(ColumnOf(ds, "Purch_Price")), money(factor + 1), money(factor + 2), money(factor),
                              money(ColumnOf(ds, "Cost"))};
  return {parts, BatchCost(parts), money(ColumnOf(ds, "Pr"))};
}

std::string ItemKey(const db::Dataset& ds, int row) {
  return ds.ValueAt(row, ColumnOf(ds, "Store_id")).AsString() + '\x1f' + ds.ValueAt(row, ColumnOf(ds, "Item_id")).AsString();
}

}  // namespace

TRep406::TRep406()
    : TReportScreen({.FormName = "Rep406",
                     .ScreenKey = kScreenKey,
                     .Title = {"أرصدة الأصناف الحالية", "  Current items' stock"},
                     .Template = "406-1_1",
                     .Select = {},
                     .OrderBy = {}}) {
  Fx.SetItems({
      {1, "رقم الصنف غير صحيح.", "incorrect item number(s)."},
      {2, "رقم المجموعة غير صحيح.", "Incorrect group number(s)."},
      {3, "رقم المورد غير صحيح.", "Incorrect vendor number."},
      {5, "من فضلك أدخل رقم المستودع المطلوب معرفة رصيده.", "Please, Enter The required Store No."},
      {8, "Items.Name_a", "Items.Name_e"},
  });
  Store = &Criterion<TStoreCriterion>(TStoreDecl{.Column = "Items_stock.Store_id", .Message = 5});
  Items = &Criterion<TItemsCriterion>(TItemsDecl{.Column = "Items.Item_id", .Message = 1});
  // The unit the item's stock is counted in: chosen with the picker of the item's units.
  Unit = &Criterion<TItemUnitCriterion>(TItemUnitDecl{.Items = Items});
  xUnit = Unit->Edit;
  Groups = &Criterion<TGroupsCriterion>(TGroupsDecl{.Message = 2});
  Vendors = &Criterion<TPartyListCriterion>(TPartyListDecl{.Kind = TPartyKind::Vendor,
                                                           .Column = "Items.Vendor_id",
                                                           .Message = 3,
                                                           .Caption = {"مورد / موردين", "Specific vendor(s)"},
                                                           .Check = "C4",
                                                           .Code = "VendorCode",
                                                           .Button = "B4",
                                                           .Id = "F4",
                                                           .Name = "VendorName"});
  Type = &Criterion<TRadioCriterion>(TRadioDecl{
      .Group = "Type", .Caption = {"  النوع  ", "  Type  "}, .Entries = {{"R1", {"إجمــالي", "Totals"}}, {"R2", {"تفصيلي", "Detailed"}}}});
  ui::Panel& options = CriteriaRow("pnlOptions");
  auto option = [&](const char* name, ui::BiStr caption) {
    auto& c = add<ui::CheckBox>(name, &options);
    c.Caption = std::move(caption);
    return &c;
  };
  C5 = option("C5", {"عرض التقرير حسب المجموعات", "View report by groups"});
  C6 = option("C6", {"عرض الاصناف التي رصيدها صفر", "Show zero stock items"});
  C7 = option("C7", {"ترتيب الاصناف حسب الاسم ", "Arrange items by name"});
  C8 = option("C8", {"الاصناف الواجب طلبها ", "Items to be requested"});
  WhereOrder({Store, Items, Groups, Vendors});
}

void TRep406::readUnit() {
  const TItemUnitCriterion::Unit u = Unit->Read();
  qtyUnit_ = u.Qty;
  itemCost_ = u.Cost;
  itemPrice_ = u.Price;
}


TRep406::TStockValue TRep406::valueOf(Currency stock, const TBatchCostParts& cost, Currency pr) const {
  TStockValue v;
  split(stock, qtyUnit_, v.Units, v.Rest);
  const bool inUnits = qtyUnit_ > Currency::fromInt(1);
  v.Cost = BatchValue(cost, stock);
  v.Price = inUnits ? itemPrice_.mul(v.Units) + pr.mul(v.Rest) : pr.mul(stock);
  return v;
}

void TRep406::OpenData(const BoundCriteria& where) {
  readUnit();
  const bool detailed = Type->Chosen() == 1;
  const bool grouped = C5->Checked;
  template_ = std::string("406-") + (grouped ? (detailed ? "4" : "2") : (detailed ? "3" : "1")) +
              (qtyUnit_ > Currency::fromInt(1) ? "" : "_1");

  // Rows with stock only (per batch row), unless zero stock is asked for.
  BoundCriteria all;
  if (!C6->Checked) all.sql = "(Items_stock.Qty_in <> Items_stock.Qty_out)";
  AddCriteria(where, all);
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."), this);
  const std::string batchesSql = detailedSelect() + (all.empty() ? "" : " Where " + all.sql);
  std::string sql = detailed ? batchesSql : totalsSelect() + (all.empty() ? "" : " Where " + all.sql);
  if (!detailed) {
    sql += kTotalsGroupBy;
    // An item to reorder: its whole stock in the store at or below its reorder level.
    if (C8->Checked) sql += " Having Sum(Items_stock.Qty_in - Items_stock.Qty_out) <= Items.Qty_order";
  }
  if (C7->Checked) sql += std::string(" Order By ") + (grouped ? "Items.Group_id, " : "") + Fx.GetItem(8) + ", Items_stock.Item_id";
  else sql += " Order By Items.Group_id, Items_stock.Item_id";
  if (detailed) sql += ", Items_stock.Batch_id, Items_stock.Exp_date";
  SetLastStatement({sql, all.params});
  db::Dataset& ds = OpenQuery("Stock", sql, all.params);

  // An item's line of the totals is worth what its batches are: each batch at what it cost,
  // as the detailed report values it, summed per store and item.
  std::map<std::string, TStockValue> items;
  if (!detailed) {
    db::Dataset& batches = OpenQuery("Batches", batchesSql, all.params);
    const int stockColumn = ColumnOf(batches, "Stock");
    for (int row = 0; row < batches.RecordCount(); ++row) {
      const TBatchPrices p = BatchPricesAt(batches, row);
      const TStockValue v = valueOf(batches.ValueAt(row, stockColumn).AsCurrency(), p.Parts, p.Pr);
      TStockValue& sum = items[ItemKey(batches, row)];
      sum.Cost += v.Cost;
      sum.Price += v.Price;
    }
  }

  // The rows as printed: every column read, then the stock in whole units and the rest,
  // and its value at cost and at price.
  std::vector<report::MemoryRowSource::Field> fields;
  for (int i = 0; i < ds.FieldCount(); ++i) {
    const db::FieldType t = ds.Fields(i).DataType();
    const bool number = t == db::FieldType::Integer || t == db::FieldType::Float || t == db::FieldType::Currency;
    fields.push_back({ds.Fields(i).Name(), number ? report::FieldType::Number : report::FieldType::Text});
  }
  for (const char* extra : {"Units", "Rest", "CostValue", "PriceValue"}) fields.push_back({extra, report::FieldType::Number});
  rows_ = std::make_unique<report::MemoryRowSource>("dbx", fields);
  const int purchColumn = ColumnOf(ds, "Purch"), stockColumn = ColumnOf(ds, "Stock");
  for (int row = 0; row < ds.RecordCount(); ++row) {
    std::vector<std::string> values;
    for (int i = 0; i < ds.FieldCount(); ++i) values.push_back(ds.ValueAt(row, i).AsString());
    const Currency stock = ds.ValueAt(row, stockColumn).AsCurrency();
    TStockValue v;
    if (detailed) {
      const TBatchPrices p = BatchPricesAt(ds, row);
      values[purchColumn] = p.Purch.toString();
      v = valueOf(stock, p.Parts, p.Pr);
    } else {
      split(stock, qtyUnit_, v.Units, v.Rest);
      const auto sum = items.find(ItemKey(ds, row));
      if (sum != items.end()) {
        v.Cost = sum->second.Cost;
        v.Price = sum->second.Price;
      }
    }
    for (Currency c : {v.Units, v.Rest, v.Cost, v.Price}) values.push_back(c.toString());
    rows_->addRow(std::move(values));
  }
}

void TRep406::PrepareReport(report::Report& Report) {
  if (rows_) Report.addDataset(*rows_);
  Report.setVariable("QtyUnit", qtyUnit_.toString());
  Report.setVariable("Item_Cost", itemCost_.toString());
  Report.setVariable("Item_Price", itemPrice_.toString());
  Report.setTextVariable("UNITNAM", Items->Check->Checked ? xUnit->Text : std::string());
}

void PrintRep406() { ShowReportScreen<TRep406>(); }
