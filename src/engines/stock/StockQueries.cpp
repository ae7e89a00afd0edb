// The read-only questions screens ask while a line is typed, the batch price writes and
// the stocktaking reads. A question whose statement failed throws the failed read
// (db::DatasetError): an answer of 0, false or "" always comes from the database.
#include <algorithm>
#include <functional>

#include "engines/stock/BatchCost.h"
#include "engines/stock/ItemFacts.h"
#include "engines/stock/KitBalance.h"
#include "engines/stock/StockInternal.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "platform/db/ReadFailure.h"

namespace {

bool Blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

Currency FirstMoney(const db::QueryResult& r) { return !r.rows.empty() ? r.rows[0][0].AsCurrency() : Currency{}; }

// The answer of a question, or the failed read thrown.
db::QueryResult Ask(db::Connection& c, const std::string& sql, const db::Params& p) {
  db::QueryResult r = c.query(sql, p);
  db::Answered(r, sql);
  return r;
}

}  // namespace

std::string TTStock::SubGroups(int Parent_id) {
  // Depth first, the parent itself excluded. A group tree that loops back is cut where
  // it would repeat.
  std::string out;
  std::vector<int> path{Parent_id};
  std::function<void(int)> walk = [&](int parent) {
    const auto r = Ask(Db(), "SELECT Group_id FROM IGroups WHERE Parent_id = ? ORDER BY Group_id", {parent});
    if (!r) return;
    for (const auto& row : r.rows) {
      const int child = static_cast<int>(row[0].AsInteger());
      if (std::find(path.begin(), path.end(), child) != path.end()) continue;
      if (!out.empty()) out += ", ";
      out += std::to_string(child);
      path.push_back(child);
      walk(child);
      path.pop_back();
    }
  };
  walk(Parent_id);
  return out;
}

bool TTStock::ItemExists(const std::string& Item_id) { return ItemFactsRead(Db(), Item_id).Exists; }

bool TTStock::IsItemUnit(const std::string& Item_id, int Unit_id) {
  const auto r = Ask(Db(), "SELECT COUNT(*) FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {Item_id, Unit_id});
  return r.scalar().AsInteger() > 0;
}

bool TTStock::CanBuyItem(const std::string& Item_id) { return ItemFactsRead(Db(), Item_id).CanBuy; }

bool TTStock::CanSellItem(const std::string& Item_id) { return ItemFactsRead(Db(), Item_id).CanSell; }

// The item's balance in the store, asked together with whether the item exists: an item
// that does not answers no row, so 0, whatever stock rows carry its number.
constexpr const char* kItemBalanceSql =
    "SELECT (SELECT SUM(s.Qty_in - s.Qty_out) FROM Items_stock s WHERE s.Store_id = ? AND s.Item_id = i.Item_id";
constexpr const char* kItemBalanceFrom = ") FROM Items i WHERE i.Item_id = ?";
// The same with whether the item is a kit.
constexpr const char* kItemBalanceAndKitFrom = "), i.Is_asm FROM Items i WHERE i.Item_id = ?";

Currency TTStock::GetCurItemQty(const std::string& Item_id, int Store_id) {
  if (Blank(Item_id)) return Currency{};
  return FirstMoney(Ask(Db(), std::string(kItemBalanceSql) + kItemBalanceFrom, {Store_id, Item_id}));
}

Currency TTStock::GetLastMonthItemConsumedQty(const std::string& Item_id, int Store_id, int Today) {
  if (Blank(Item_id) || !ItemExists(Item_id)) return Currency{};
  const int to = Today > 0 ? Today : TodayIntDate();
  const int from = IncDayInt(to, -30);
  // Invoices and point-of-sale sales are summed each on its own, so an item sold at only
  // one of them still counts.
  const char* cond =
      " WHERE Store_id = ? AND Trans_type = 7 AND Item_id = ? AND Trans_date >= ? AND Trans_date <= ? AND Deleted = 0";
  const db::Params p{Store_id, Item_id, from, to};
  const Currency sales = FirstMoney(Ask(Db(), std::string("SELECT SUM(Qty_out - Qty_in) FROM Trans_b") + cond, p));
  const Currency pos = FirstMoney(Ask(Db(), std::string("SELECT SUM(Qty_out - Qty_in) FROM Trans_pos_b") + cond, p));
  return sales + pos;
}

Currency TTStock::GetCurrentQuantity(int Store_id, const std::string& Item_id, int Batch_id, int Exp_date) {
  if (Blank(Item_id)) return Currency{};
  // Without batches the item's whole balance in the store; with them (in use, and the item
  // uses them), of the batch and expiry given (all of its rows when neither is).
  std::string sql = kItemBalanceSql;
  db::Params p{Store_id};
  if (UseExpireDate && UseExpireDate() && (Batch_id > 0 || Exp_date > 0)) {
    std::string batch;
    if (Batch_id > 0) {
      batch = "s.Batch_id = ?";
      p.emplace_back(static_cast<int64_t>(Batch_id));
    }
    if (Exp_date > 0) {
      batch += std::string(batch.empty() ? "" : " AND ") + "s.Exp_date = ?";
      p.emplace_back(static_cast<int64_t>(Exp_date));
    }
    sql += " AND (COALESCE(i.Use_date, 0) = 0 OR (" + batch + "))";
  }
  p.emplace_back(Item_id);
  // The item's row says in the same statement whether it is a kit: a kit holds no rows of
  // its own, and its parts leave their own batches whatever batch is asked about.
  const auto r = Ask(Db(), sql + kItemBalanceAndKitFrom, p);
  if (r.rows.empty() || r.rows[0][1].isNull() || r.rows[0][1].AsInteger() == 0) return FirstMoney(r);
  Currency kits;
  if (!ReadKitsHeld(Db(), Store_id, Item_id, kits)) throw db::DatabaseReadError(Db().lastError(), "Items_stock");
  return kits;
}

int TTStock::GetLastItemBonus(const std::string& Item_id, int Batch_id, int Exp_date) {
  auto sum = [&](int type) -> int64_t {
    const auto r = Ask(Db(), 
        "SELECT SUM(Bonus_Qty) FROM Trans_b WHERE Trans_type = ? AND Deleted = 0 AND Item_id = ? AND Batch_id = ? "
        "AND Exp_date = ?",
        {type, Item_id, Batch_id, Exp_date});
    return r.scalar().AsInteger();
  };
  return static_cast<int>(sum(5) + sum(8) - sum(6) - sum(7));
}

void TTStock::GetItemPrices(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency& PurchPrice,
                            Currency& SalesPrice) {
  // The batch's sales price, and the unit's for when the batch has no prices (no row, or
  // both 0); its cost as BatchCost works it out, in one statement.
  const auto r = Ask(Db(),
      "SELECT p.Purch_Price, p.Sales_Price, u.Price, " + BatchCostColumns(Db().dialect()) +
          " FROM (SELECT 1 AS One) d "
          "LEFT JOIN Items_prices p ON p.Item_id = ? AND p.Unit_id = ? AND p.Batch_ID = ? AND p.Exp_Date = ? "
          "LEFT JOIN Items_units u ON u.Item_id = ? AND u.Unit_id = ?",
      [&] {
        db::Params p = BatchCostParams(Item_id, Unit_id, Batch_id, Exp_date);
        for (const db::Value& v : db::Params{Item_id, Unit_id, Batch_id, Exp_date, Item_id, Unit_id}) p.push_back(v);
        return p;
      }());
  if (!r || r.empty()) return;
  const auto& row = r.rows[0];
  const bool batchPrices = !stockdb::Money(row[0]).isZero() || !stockdb::Money(row[1]).isZero();
  PurchPrice = BatchCost(BatchCostPartsAt(row, 3));
  SalesPrice = stockdb::Money(batchPrices ? row[1] : row[2]);
}

void TTStock::GetUnitPrices(const std::string& Item_id, int Unit_id, Currency& PurchPrice, Currency& SalesPrice) {
  const auto r = Ask(Db(), "SELECT Cost, Price FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {Item_id, Unit_id});
  if (!r) return;
  PurchPrice = r.rows.empty() ? Currency{} : r.rows[0][0].AsCurrency();
  SalesPrice = r.rows.empty() ? Currency{} : r.rows[0][1].AsCurrency();
}

namespace {

// A batch's cost written in one unit is its cost in every unit, by the units' factors: the
// batch's price rows of its other units take their share of it.
bool MoveOtherUnitsCost(db::Connection& c, const std::string& item, int unit, int batch, int exp, Currency cost) {
  const auto r = c.query(
      "SELECT p.Unit_id, o.Qty, (SELECT Qty FROM Items_units WHERE Item_id = ? AND Unit_id = ?) FROM Items_prices p "
      "INNER JOIN Items_units o ON o.Item_id = p.Item_id AND o.Unit_id = p.Unit_id "
      "WHERE p.Item_id = ? AND p.Batch_ID = ? AND p.Exp_Date = ? AND p.Unit_id <> ?",
      {item, unit, item, batch, exp, unit});
  if (!r) return false;
  for (const auto& row : r.rows) {
    const Currency to = stockdb::Money(row[1]), from = stockdb::Money(row[2]);
    if (to <= Currency{} || from <= Currency{}) continue;
    if (!c.exec("UPDATE Items_prices SET Purch_Price = ? WHERE Item_id = ? AND Unit_id = ? AND Batch_ID = ? AND "
                "Exp_Date = ?",
                {cost.mul(to).div(from), item, row[0], batch, exp}))
      return false;
  }
  return true;
}

// Sets the given price columns of the batch's price row, inserting the row when it does
// not exist yet. A row inserted with its sales price alone starts with the batch's cost
// in that unit worked from the unit it was bought in (0, no cost of its own, when the
// batch has none yet), never with a cost no document paid.
void WritePrices(TTStock& e, const std::string& item, int unit, int batch, int exp, const Currency* purch,
                 const Currency* sales) {
  TStockCall call(e);
  if (!call.begun()) return;
  db::Connection& c = e.Db();
  std::string set;
  db::Params p;
  if (purch) {
    set += "Purch_Price = ?";
    p.push_back(*purch);
  }
  if (sales) {
    set += std::string(set.empty() ? "" : ", ") + "Sales_Price = ?";
    p.push_back(*sales);
  }
  for (const db::Value& v : db::Params{item, unit, batch, exp}) p.push_back(v);
  const auto r =
      c.exec("UPDATE Items_prices SET " + set + " WHERE Item_id = ? AND Unit_id = ? AND Batch_ID = ? AND Exp_Date = ?", p);
  if (!r) return;
  if (r.affected == 0) {
    Currency cost = purch ? *purch : Currency{};
    if (!purch && !ReadBoughtCost(c, item, unit, batch, exp, cost)) return;
    if (!c.exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {item, unit, batch, exp, cost, sales ? *sales : Currency{}}))
      return;
  }
  if (purch && *purch > Currency{} && !MoveOtherUnitsCost(c, item, unit, batch, exp, *purch)) return;
  call.commit();
}
}  // namespace

void TTStock::UpdateItemSalesPrice(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency Price) {
  WritePrices(*this, Item_id, Unit_id, Batch_id, Exp_date, nullptr, &Price);
}

void TTStock::UpdateItemCost(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency Cost) {
  WritePrices(*this, Item_id, Unit_id, Batch_id, Exp_date, &Cost, nullptr);
}

void TTStock::UpdateItemPrices(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency PurchPrice,
                               Currency SalesPrice) {
  WritePrices(*this, Item_id, Unit_id, Batch_id, Exp_date, &PurchPrice, &SalesPrice);
}

// ---- stocktaking reads ----

namespace {
// The batch condition of the stocktaking reads: only when expiry dates are in use.
void BatchCondition(bool on, int batch, int exp, std::string& sql, db::Params& p) {
  if (!on) return;
  sql += " AND Batch_id = ? AND Exp_date = ?";
  p.emplace_back(static_cast<int64_t>(batch));
  p.emplace_back(static_cast<int64_t>(exp));
}

bool StockOfSheetItem(TTStock& e, int store, const std::string& item, int batch, int exp, Currency& out) {
  std::string sql = "SELECT Qty_in, Qty_out FROM Items_stock WHERE Store_id = ? AND Item_id = ?";
  db::Params p{store, item};
  BatchCondition(e.UseExpireDate && e.UseExpireDate(), batch, exp, sql, p);
  const auto r = Ask(e.Db(), sql, p);
  if (!r) return false;
  // Counted stock is whole units: each side is rounded (halves to even) before the
  // difference is taken.
  out = Currency{};
  for (const auto& row : r.rows)
    out += row[0].AsCurrency().rounded(0, db::Rounding::HalfEven) - row[1].AsCurrency().rounded(0, db::Rounding::HalfEven);
  return true;
}
}  // namespace

Currency TTStock::Get_Item_Data(int StoreID, int /*TransId*/, const std::string& ItemId, int batchid, int ExpDate) {
  Currency q;
  return StockOfSheetItem(*this, StoreID, ItemId, batchid, ExpDate, q) ? q : Currency{};
}

Currency TTStock::ClacItemQty(int TransId, int StoreID, const std::string& ItemId, int batchid, int Exp_date) {
  std::string sql = "SELECT SUM(Unit_qty * Qty) FROM Stock_b WHERE Trans_id = ? AND Store_id = ? AND Item_id = ?";
  db::Params p{TransId, StoreID, ItemId};
  BatchCondition(UseExpireDate && UseExpireDate(), batchid, Exp_date, sql, p);
  return FirstMoney(Ask(Db(), sql, p));
}

void TTStock::GetItemData(int Store_id, int Trans_id, const std::string& Item_id, int Batch_id, int Exp_date,
                          Currency& Qty_Stock, Currency& Qty, Currency& Difference) {
  Currency stock;
  if (!StockOfSheetItem(*this, Store_id, Item_id, Batch_id, Exp_date, stock)) return;
  Qty_Stock = stock;
  Qty = stock - ClacItemQty(Trans_id, Store_id, Item_id, Batch_id, Exp_date);
  Difference = Currency{};
}
