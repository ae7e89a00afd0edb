#include "sales/SaleLines.h"

#include "engines/stock/BatchCost.h"
#include "engines/stock/FieldCalls.h"
#include "engines/stock/ItemFacts.h"
#include "engines/stock/KitCost.h"
#include "engines/stock/KitLine.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/KeptLineCost.h"
#include "frame/documents/PostingDifference.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/db/ReadFailure.h"

namespace sales {

TSaleLineTotals SaleLineTotals(int Store_id, int Trans_type, int Trans_id) {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  const std::string sql =
      "SELECT COALESCE(SUM(Qty * (TaxAmount + Price - Disc_a - Disc_a_2)), 0), COALESCE(SUM(Qty * TaxAmount), 0) "
      "FROM Trans_b WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ?";
  const auto r = ReadOrFail(*conn->Db(), sql, {Store_id, Trans_type, Trans_id});
  return {Currency::fromDouble(r.rows[0][0].AsFloat()).rounded(4), r.rows[0][1].AsFloat()};
}

TUnitCost UnitPurchaseCost(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, int Store_id,
                           Currency Leaving) {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  // A kit costs what its parts that leave stock cost; a failed read is no cost of 0 (that
  // would overstate the profit).
  if (ItemFactsRead(*conn->Db(), Item_id).IsKit) {
    TUnitCost cost;
    if (!ReadKitCost(*conn->Db(), Item_id, Unit_id, Store_id, Leaving, cost))
      throw db::DatabaseReadError(conn->Db()->lastError(), "Items_asm");
    return cost;
  }
  // What the batch cost in the unit (from the unit it was bought in, by the units'
  // factors), else the unit's cost, in one statement.
  const auto r = SessionRead("SELECT " + BatchCostColumns(conn->Db()->dialect()),
                             BatchCostParams(Item_id, Unit_id, Batch_id, Exp_date));
  if (r.empty()) return TUnitCost{};
  return UnitCostOf(BatchCostPartsAt(r.rows[0], 0));
}

TSaleLineNet SaleLineNet(Currency Qty, Currency Price, Currency Disc_a, Currency Disc_a_2, const TUnitCost& PurchaseCost) {
  const Currency cost = Price - Disc_a - Disc_a_2;
  return {cost, PurchaseCost.ProfitOf(Qty, cost)};
}

bool SaleLineMovesChange(const db::Dataset& l) {
  return documents::KeepsStored(l, {"Trans_type"}) && documents::KeepsStockRow(l);
}

TSaleLineNet SaleLineNetOf(const db::Dataset& l, Currency Qty, Currency Price, Currency Disc_a, Currency Disc_a_2,
                           const TUnitCost& PurchaseCost) {
  TSaleLineNet net = SaleLineNet(Qty, Price, Disc_a, Disc_a_2, PurchaseCost);
  // A postponed sale's line has taken nothing yet: it costs what it will take.
  const bool left = FieldAsInt(l.FieldByName("Trans_type"), true) != 11;
  Currency kept;
  // The stored profit was earned at the stored price less its discounts (an older version's
  // Cost column held the purchase cost, not that net).
  Currency storedNet = FieldAsCurr(l.FieldByName("Price"), true) - FieldAsCurr(l.FieldByName("Disc_a"), true);
  if (const db::Field* second = l.FindField("Disc_a_2")) storedNet -= FieldAsCurr(*second, true);
  if (documents::KeptLineCost(l, left && SaleLineMovesChange(l), storedNet, PurchaseCost, kept))
    net.Profit = net.Cost.mul(Qty, db::Rounding::HalfEven) - kept;
  return net;
}

TUnitCost TakenPurchaseCost(const TStockLine& Line, const std::string& Item_id, int Unit_id, int Batch_id,
                            int Exp_date, Currency Leaving) {
  Tx11AdoConnection* conn = SessionConn();
  TUnitCost cost;
  if (conn && conn->Db() && TakenKitCost(*conn->Db(), Line, Item_id, Leaving, cost)) return cost;
  return UnitPurchaseCost(Item_id, Unit_id, Batch_id, Exp_date, Line.Store_id, Leaving);
}

void CostReleasedSaleLines(int Store_id, int Trans_id) {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  db::Connection& c = *conn->Db();
  const auto lines = ReadOrFail(c,
                                "SELECT Row_id, Item_id, Unit_id, Batch_id, Exp_date, Qty, Bonus_Qty, Cost FROM Trans_b "
                                "WHERE Store_id = ? AND Trans_type = 7 AND Trans_id = ? AND Deleted = 0 ORDER BY Row_id",
                                {Store_id, Trans_id});
  for (const auto& l : lines.rows) {
    const std::string item = l[1].AsString();
    const Currency qty = ValueMoney(l[5]);
    const TStockLine line{false, Store_id, 7, 0, Trans_id, ValueInt(l[0])};
    const TUnitCost cost =
        TakenPurchaseCost(line, item, ValueInt(l[2]), ValueInt(l[3]), ValueInt(l[4]), qty + ValueMoney(l[6]));
    WriteOrFail(c, "UPDATE Trans_b SET Profit = ? WHERE Store_id = ? AND Trans_type = 7 AND Trans_id = ? AND Row_id = ?",
                {cost.ProfitOf(qty, ValueMoney(l[7])), Store_id, Trans_id, line.Row_id});
  }
}

bool TakenKitProfit(const db::Dataset& l, Currency leaving, Currency& profit) {
  Tx11AdoConnection* conn = SessionConn();
  TUnitCost cost;
  if (!conn || !conn->Db() ||
      !TakenKitCost(*conn->Db(), StockLineOf(l, false, false), l.FieldByName("Item_id").AsString(), leaving, cost))
    return false;
  profit = cost.ProfitOf(FieldMoney(l.FieldByName("Qty")), FieldMoney(l.FieldByName("Cost")));
  return true;
}

void PostSaleLineStock(db::Dataset& l, bool TakeBack) {
  // A postponed sale (type 11) holds no stock: its lines leave stock together when it is
  // taken back from postponement, and its cancel has nothing to give back.
  if (FieldAsInt(l.FieldByName("Trans_type"), TakeBack) == 11) return;
  const bool difference = SaleLineMovesChange(l);
  const Currency q = documents::PostedChange(l, "Qty_out", TakeBack, difference);
  if (q.isZero()) return;
  // A kit's parts move by what the line records of them (the key never changes on edit).
  const TKitLineScope kitLine(StockLineOf(l, false, TakeBack), FieldAsInt(l.FieldByName("Trans_date"), TakeBack));
  MoveLineOutFromFields(l, q, TakeBack, difference);
}

}  // namespace sales
