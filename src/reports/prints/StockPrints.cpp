// The stock voucher prints: the receiving voucher (409) and the outlay voucher (410), each
// by its store and number; the adjustment voucher (412) by its number, with the number of
// the stocktaking that made it; the transfer voucher with purchase prices (449) or without
// (449-1), by its source store, destination store and number; the stocktaking (415) as a
// print or a spreadsheet, with the lines its screen lists in the screen's order.
#include <map>
#include <vector>

#include "engines/stock/BatchCost.h"
#include "engines/stock/LineValue.h"
#include "engines/stock/SheetValue.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentMoney.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "frame/security/PrintRegistry.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "platform/db/Connection.h"
#include "platform/db/Money.h"
#include "reports/prints/DocumentPrints.h"
#include "reports/prints/PrintRun.h"

namespace {

// The voucher's header; ? are the type, the number and the store.
const char* kHeader =
    "Select Trans_a.Trans_type, Trans_a.Store_id, Trans_a.Trans_id, Trans_a.Trans_date, Trans_a.Remarks, "
    "Trans_a.Deleted, secUsers.User_Name, Stores.Store_name, Stores.Store_nameE "
    "From (Trans_a Left Join secUsers On Trans_a.User_id = secUsers.User_id) "
    "Left Join Stores On Trans_a.Store_id = Stores.Store_id "
    "Where (Trans_a.Trans_type = ?) And (Trans_a.Trans_id = ?) And (Trans_a.Store_id = ?)";

// The lines of that voucher only, in their order.
const char* kLines =
    "Select Trans_b.Row_id, Trans_b.Trans_ID, Trans_b.Trans_type, Trans_b.Item_id, Trans_b.Batch_id, Trans_b.Exp_date, "
    "Trans_b.Price, Trans_b.Cost, Trans_b.Qty, "
    "Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE "
    "From (Trans_b Left Join Items On Trans_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Trans_b.Unit_id = LUnit.Item_id "
    "Where (Trans_b.Trans_type = ?) And (Trans_b.Trans_id = ?) And (Trans_b.Store_id = ?) "
    "Order By Trans_b.Row_id";

// One stored line's figures as its money reads them. Priced is false for a line without an
// item or a unit (its amounts print as 0). At cost a quantity of the line is worth what its
// batch paid (LineValue.h): its unit holds UnitQty base units, and the batch cost Bought in
// the unit it was bought in, of BoughtFactor base units.
struct TStoredLine {
  long long Row = 0;
  Currency Qty, QtyIn, QtyOut, Cost, Price;
  bool Priced = true;
  Currency UnitQty, Bought, BoughtFactor;
  Currency AtCost(Currency qty) const { return LineValueAtCost(qty, UnitQty, Cost, Bought, BoughtFactor); }
};

// The lines of Trans_b matching `where` (its ? bound to params), by Row_id.
std::vector<TStoredLine> storedLines(const std::string& where, const db::Params& params) {
  std::vector<TStoredLine> out;
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return out;
  const auto r = conn->Db()->query(
      "Select Row_id, Qty, Qty_in, Qty_out, Cost, Price, "
      "Case When Item_id <> '' And Unit_id <> 0 Then 1 Else 0 End, Unit_qty, " +
          BoughtCostColumnsOf(conn->Db()->dialect(), "Trans_b.Item_id", "Trans_b.Batch_id", "Trans_b.Exp_date") +
          " From Trans_b Where " + where + " Order By Row_id",
      params);
  ReadOrFail(r, "Trans_b lines of a stock print");
  for (const auto& row : r.rows)
    out.push_back({row[0].AsInteger(), db::ValueMoney(row[1]), db::ValueMoney(row[2]), db::ValueMoney(row[3]),
                   db::ValueMoney(row[4]), db::ValueMoney(row[5]), row[6].AsInteger() != 0, db::ValueMoney(row[7]),
                   db::ValueMoney(row[8]), db::ValueMoney(row[9])});
  return out;
}

// The money a voucher print shows, through the document arithmetic: each unit price with
// the decimals it holds (CostText, PriceText) and each named amount column as its printed
// shares, which add up to that column's printed total exactly.
class TPrintedMoney {
 public:
  explicit TPrintedMoney(std::vector<TStoredLine> lines) : lines_(std::move(lines)) {}
  // A column of the lines: `exact` gives a line's amount before rounding.
  template <class F>
  Currency Column(const std::string& field, F exact) {
    std::vector<Currency> amounts;
    for (const TStoredLine& l : lines_) amounts.push_back(l.Priced ? exact(l) : Currency{});
    const documents::TPrintedColumn c = documents::PrintedColumn(amounts);
    for (size_t i = 0; i < lines_.size(); ++i) columns_[field][lines_[i].Row] = c.Lines[i];
    return c.Total;
  }
  // Adds the price texts and the columns as calculated fields of the lines dataset.
  std::function<void(db::Dataset&)> Prepare() const {
    std::map<long long, std::pair<std::string, std::string>> prices;
    for (const TStoredLine& l : lines_) prices[l.Row] = {documents::PriceText(l.Cost), documents::PriceText(l.Price)};
    return [prices, columns = columns_](db::Dataset& d) {
      d.AddCalcField("CostText", db::FieldType::Text, 24);
      d.AddCalcField("PriceText", db::FieldType::Text, 24);
      for (const auto& c : columns) d.AddCalcField(c.first, db::FieldType::Currency);
      d.OnCalcFields = [prices, columns](db::Dataset& ds) {
        const long long row = ds.FieldByName("Row_id").AsInteger();
        const auto p = prices.find(row);
        ds.FieldByName("CostText").setAsString(p == prices.end() ? std::string() : p->second.first);
        ds.FieldByName("PriceText").setAsString(p == prices.end() ? std::string() : p->second.second);
        for (const auto& c : columns) {
          const auto v = c.second.find(row);
          ds.FieldByName(c.first).setAsCurrency(v == c.second.end() ? Currency{} : v->second);
        }
      };
    };
  }
  const std::vector<TStoredLine>& Lines() const { return lines_; }

 private:
  std::vector<TStoredLine> lines_;
  std::map<std::string, std::map<long long, Currency>> columns_;
};

void printVoucher(const db::Params& keys, const char* screenKey, TPrintRight right, int type, const char* templ) {
  TPrintRun p;
  if (!p.Allowed(screenKey, right)) return;
  const db::Params params{type, PrintKey(keys, 1), PrintKey(keys, 0)};
  TPrintedMoney money(storedLines("(Trans_type = ?) And (Trans_id = ?) And (Store_id = ?)", params));
  money.Column("PurchTotal", [](const TStoredLine& l) { return l.AtCost(l.Qty); });
  money.Column("SalesTotal", [](const TStoredLine& l) { return l.Price.mul(l.Qty); });
  money.Column("Gross", [](const TStoredLine& l) { return l.Price.mul(l.Qty); });
  p.Open("db1", kHeader, params);
  p.Open("db2", kLines, params, money.Prepare());
  p.Show(templ);
}

// The adjustment voucher's header: ? is the number (one range over all stores). Serial_id
// is the stocktaking that made it, 0 for one typed by hand.
const char* kAdjustHeader =
    "Select Trans_a.Store_Id, Trans_a.Trans_type, Trans_a.Trans_id, Trans_a.Trans_date, Trans_a.Remarks, "
    "Trans_a.Deleted, secUsers.User_Name, "
    "Coalesce((Select Max(Stock_a.Trans_Id) From Stock_a Where Stock_a.V_Store_id = Trans_a.Store_Id "
    "And Stock_a.V_Trans_type = Trans_a.Trans_type And Stock_a.V_Serial_id = Trans_a.Trans_id), 0) As Serial_id "
    "From Trans_a Left Join secUsers On Trans_a.User_id = secUsers.User_id "
    "Where (Trans_a.Trans_type = 3) And (Trans_a.Trans_id = ?)";

const char* kAdjustLines =
    "Select Trans_b.Row_id, Trans_b.Trans_Id, Trans_b.Trans_type, Trans_b.Item_id, Items.Name_a As ItemNameA, "
    "Items.Name_e As ItemNameE, Trans_b.Batch_id, Trans_b.Exp_date, LUnit.Name_a As UnitNameA, "
    "LUnit.Name_e As UnitNameE, Trans_b.Qty_in, Trans_b.Qty_out, Trans_b.Cost, Trans_b.Price "
    "From (Trans_b Left Join Items On Trans_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Trans_b.Unit_id = LUnit.Item_id "
    "Where (Trans_b.Trans_type = 3) And (Trans_b.Trans_id = ?) Order By Trans_b.Row_id";

// The transfer's header: ? are the number, the source and the destination; the store
// names follow the session's language.
const char* kTransferHeader =
    "Select Trans_a.Trans_type, Trans_a.Store_id, Trans_a.TStore_id, Trans_a.Trans_id, Trans_a.Trans_date, "
    "Trans_a.Remarks, Trans_a.Deleted, secUsers.User_Name, "
    "Case When Trans_a.Store_id > 0 Then %1 Else '' End As StoreName, "
    "Case When Trans_a.TStore_id > 0 Then %2 Else '' End As StoreName2 "
    "From ((Trans_a Left Join secUsers On Trans_a.User_id = secUsers.User_id) "
    "Left Join Stores S1 On Trans_a.Store_id = S1.Store_id) Left Join Stores S2 On Trans_a.TStore_id = S2.Store_id "
    "Where (Trans_a.Trans_type = 4) And (Trans_a.Trans_id = ?) And (Trans_a.Store_id = ?) And (Trans_a.TStore_id = ?)";

// The lines that left the source store; ? are the number and the source.
const char* kTransferLines =
    "Select Trans_b.Row_id, Trans_b.Trans_type, Trans_b.Trans_ID, Trans_b.Item_id, Items.Name_a As ItemNameA, "
    "Items.Name_e As ItemNameE, Trans_b.Unit_id, Trans_b.Batch_id, Trans_b.Exp_date, LUnit.Name_a As UnitNameA, "
    "LUnit.Name_e As UnitNameE, Trans_b.Qty, Trans_b.Cost, Trans_b.Price "
    "From (Trans_b Left Join Items On Trans_b.Item_id = Items.Item_id) "
    "Left Join LUnit On Trans_b.Unit_id = LUnit.Item_id "
    "Where (Trans_b.Trans_type = 4) And (Trans_b.Trans_id = ?) And (Trans_b.Store_id = ?) "
    "And (Trans_b.Qty_out > 0) Order By Trans_b.Row_id";

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  const auto at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// The stocktaking's header; ? are the number and the store.
const char* kStocktakingHeader =
    "Select Stock_a.*, secUsers.User_Name, Case When Stock_a.Store_id > 0 Then %1 Else '' End As StoreName "
    "From (Stock_a Left Join secUsers On Stock_a.User_id = secUsers.User_id) "
    "Left Join Stores On Stock_a.Store_id = Stores.Store_id "
    "Where (Stock_a.Trans_id = ?) And (Stock_a.Store_id = ?)";

// The lines with what their batch cost in the unit it was bought in (BoughtCost, for
// BoughtFactor base units), which values their quantities.
std::string stocktakingLines(const db::Dialect& d) {
  return "Select Stock_b.*, Items.Name_a As ItemNameA, Items.Name_e As ItemNameE, LUnit.Name_a As UnitNameA, "
         "LUnit.Name_e As UnitNameE, " +
         BoughtCostColumnsOf(d, "Stock_b.Item_id", "Stock_b.Batch_id", "Stock_b.Exp_date") +
         " From (Stock_b Left Join Items On Stock_b.Item_id = Items.Item_id) "
         "Left Join LUnit On Stock_b.Unit_id = LUnit.Item_id "
         "Where (Stock_b.Trans_id = ?) And (Stock_b.Store_id = ?)";
}

// A stocktaking line's amounts, as the screen's totals value the count (SheetValue.h): the
// count at what the line keeps it worth, one an older version wrote as it is worked out now.
void AddStocktakingAmounts(db::Dataset& d) {
  static const char* const kAmounts[] = {"CurPrice", "CurCost", "StockPrice", "StockCost", "DiffPrice", "DiffCost"};
  for (const char* name : kAmounts) d.AddCalcField(name, db::FieldType::Currency);
  d.OnCalcFields = [](db::Dataset& ds) {
    const auto money = [&](const char* name) { return db::FieldMoney(ds.FieldByName(name)); };
    const TSheetLineValues v =
        SheetLineValues({money("Qty"), money("Unit_qty"), money("cost"), money("Price"), money("Qty_Stock"), money("Difference")},
                        money("BoughtCost"), money("BoughtFactor"));
    const db::Field &keptCost = ds.FieldByName("Count_cost"), &keptPrice = ds.FieldByName("Count_price");
    const bool kept = !keptCost.IsNull() && !keptPrice.IsNull();
    ds.FieldByName("CurPrice").setAsCurrency(kept ? db::FieldMoney(keptPrice) : v.CurPrice);
    ds.FieldByName("CurCost").setAsCurrency(kept ? db::FieldMoney(keptCost) : v.CurCost);
    ds.FieldByName("StockPrice").setAsCurrency(v.StockPrice);
    ds.FieldByName("StockCost").setAsCurrency(v.StockCost);
    ds.FieldByName("DiffPrice").setAsCurrency(v.DiffPrice);
    ds.FieldByName("DiffCost").setAsCurrency(v.DiffCost);
  };
}

// The orders the stocktaking screen offers; anything else is its default order.
std::string StocktakingOrder(const std::string& asked) {
  static const char* const kOrders[] = {
      "Stock_b.Item_id, Stock_b.Batch_id, Stock_b.Exp_date",
      "Stock_b.Item_id ASC, Stock_b.Batch_id ASC, Stock_b.Exp_date ASC",
      "Items.Name_A ASC, Stock_b.Item_id ASC, Stock_b.Batch_id ASC, Stock_b.Exp_date ASC",
      "Items.Name_E ASC, Stock_b.Item_id ASC, Stock_b.Batch_id ASC, Stock_b.Exp_date ASC",
      "Stock_b.Item_id DESC, Stock_b.Batch_id ASC, Stock_b.Exp_date ASC",
      "Items.Name_A DESC, Stock_b.Item_id DESC, Stock_b.Batch_id ASC, Stock_b.Exp_date ASC",
      "Items.Name_E DESC, Stock_b.Item_id DESC, Stock_b.Batch_id ASC, Stock_b.Exp_date ASC"};
  for (const char* o : kOrders)
    if (asked == o) return asked;
  return kOrders[0];
}

// (Store_id, Trans_id, order, filter on Items, the filter's values ...)
void stocktaking(const db::Params& keys, bool spreadsheet) {
  TPrintRun p;
  if (!p.Allowed("Rep415_StocktakingVoucher", TPrintRight::Message)) return;
  const long long store = PrintKey(keys, 0), id = PrintKey(keys, 1);
  const std::string order = StocktakingOrder(keys.size() > 2 && !keys[2].isNull() ? keys[2].AsString() : "");
  const std::string filter = keys.size() > 3 && !keys[3].isNull() ? keys[3].AsString() : "";
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  std::string lines = stocktakingLines(conn->Db()->dialect());
  db::Params params{id, store};
  if (!filter.empty()) {
    lines += " And (Stock_b.Item_id In (Select Items.Item_id From Items Where " + filter + "))";
    params.insert(params.end(), keys.begin() + 4, keys.end());
  }
  lines += " Order By " + order;
  p.Open("db1", Replaced(kStocktakingHeader, "%1", SessionIsRTL() ? "Stores.Store_name" : "Stores.Store_nameE"),
         {id, store});
  p.Open("db2", lines, params, AddStocktakingAmounts);
  if (spreadsheet) p.ShowSpreadsheet("415");
  else p.Show("415");
}

}  // namespace

void PrintStocktaking(const db::Params& Keys) { stocktaking(Keys, false); }
void ExportStocktaking(const db::Params& Keys) { stocktaking(Keys, true); }

void PrintStockAdjustVoucher(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep412_StockAdjustVoucher", TPrintRight::Message)) return;
  const db::Params params{PrintKey(Keys, 0)};
  // An adjustment line moves one way; each direction is its own printed column, and a
  // line's totals are its share in the column of its direction.
  TPrintedMoney money(storedLines("(Trans_type = 3) And (Trans_id = ?)", params));
  money.Column("PurchIn", [](const TStoredLine& l) { return l.AtCost(l.QtyIn); });
  money.Column("PurchOut", [](const TStoredLine& l) { return l.AtCost(l.QtyOut); });
  money.Column("SalesIn", [](const TStoredLine& l) { return l.Price.mul(l.QtyIn); });
  money.Column("SalesOut", [](const TStoredLine& l) { return l.Price.mul(l.QtyOut); });
  auto prepare = money.Prepare();
  p.Open("db1", kAdjustHeader, params);
  p.Open("db2", kAdjustLines, params, [prepare](db::Dataset& d) {
    prepare(d);
    d.AddCalcField("TotalCost", db::FieldType::Currency);
    d.AddCalcField("TotalPrice", db::FieldType::Currency);
    auto calc = d.OnCalcFields;
    d.OnCalcFields = [calc](db::Dataset& ds) {
      calc(ds);
      ds.FieldByName("TotalCost").setAsCurrency(db::FieldMoney(ds.FieldByName("PurchIn")) +
                                                db::FieldMoney(ds.FieldByName("PurchOut")));
      ds.FieldByName("TotalPrice").setAsCurrency(db::FieldMoney(ds.FieldByName("SalesIn")) +
                                                 db::FieldMoney(ds.FieldByName("SalesOut")));
    };
  });
  p.Show("412");
}

void PrintTransferVoucher(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep449_TransferVoucher", TPrintRight::Message)) return;
  const long long store = PrintKey(Keys, 0), tstore = PrintKey(Keys, 1), id = PrintKey(Keys, 2);
  const bool withPurchase = PrintKey(Keys, 3) != 0;
  const char* name = SessionIsRTL() ? "Store_name" : "Store_nameE";
  const std::string header =
      Replaced(Replaced(kTransferHeader, "%1", std::string("S1.") + name), "%2", std::string("S2.") + name);
  // The lines that left the source store, as the print lists them.
  TPrintedMoney money(storedLines("(Trans_type = 4) And (Trans_id = ?) And (Store_id = ?) And (Qty_out > 0)",
                                  {id, store}));
  const Currency purch = money.Column("TotalPurchasePrice", [](const TStoredLine& l) { return l.AtCost(l.Qty); });
  const Currency sales = money.Column("TotalSalesPrice", [](const TStoredLine& l) { return l.Price.mul(l.Qty); });
  p.Open("db1", header, {id, store, tstore});
  p.Open("db2", kTransferLines, {id, store}, money.Prepare());
  p.Variable("TotalPrice", documents::MoneyText(sales));
  if (withPurchase) p.Variable("TotalPurch", documents::MoneyText(purch));
  p.Show(withPurchase ? "449" : "449-1");
}

void PrintReceivingVoucher(const db::Params& Keys) {
  printVoucher(Keys, "Rep409_ReceivingVoucher", TPrintRight::Silent, 1, "409");
}

void PrintOutlayVoucher(const db::Params& Keys) {
  printVoucher(Keys, "Rep410_OutlayVoucher", TPrintRight::Message, 2, "410");
}

void RegisterStockVoucherPrints() {
  RegisterPrint("PrintReceivingVoucher", PrintReceivingVoucher);
  RegisterPrint("PrintOutlayVoucher", PrintOutlayVoucher);
  RegisterPrint("PrintStockAdjustVoucher", PrintStockAdjustVoucher);
  RegisterPrint("PrintTransferVoucher", PrintTransferVoucher);
  RegisterPrint("PrintStocktaking", PrintStocktaking);
  RegisterPrint("ExportStocktaking", ExportStocktaking);
}
