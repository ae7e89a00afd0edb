#include "sales/SaleLines.h"

#include "engines/stock/FieldCalls.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Converters.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace sales {

namespace {

Currency money(const db::Value& v) { return v.isNull() ? Currency{} : v.AsCurrency(); }

db::QueryResult lookup(const std::string& sql, const db::Params& p) {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return {};
  return conn->Db()->query(sql, p);
}

}  // namespace

Currency UnitPurchaseCost(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date) {
  const auto b = lookup("SELECT Purch_Price FROM Items_prices WHERE Item_id = ? AND Unit_id = ? AND Batch_ID = ? AND "
                        "Exp_Date = ?",
                        {Item_id, Unit_id, Batch_id, Exp_date});
  if (b && !b.empty() && !b.rows[0][0].isNull()) return money(b.rows[0][0]);
  const auto u = lookup("SELECT Cost FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {Item_id, Unit_id});
  return u && !u.empty() ? money(u.rows[0][0]) : Currency{};
}

Currency LineProfit(Currency Qty, Currency NetPrice, Currency PurchaseCost) {
  return (NetPrice - PurchaseCost).mul(Qty, db::Rounding::HalfEven);
}

void PostSaleLineStock(db::Dataset& l, bool TakeBack) {
  const Currency base = FieldAsCurr(l.FieldByName("Qty_out"), TakeBack);
  const Currency q = TakeBack ? -base : base;
  if (q.isZero()) return;
  OutFromStockFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Batch_id"),
                     l.FieldByName("Exp_date"), l.FieldByName("Unit_id"), FieldAsCurr(l.FieldByName("Unit_qty"), TakeBack),
                     q, TakeBack);
  UpdateItemLedgerFromFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Trans_date"),
                             Currency{}, q, TakeBack);
}

}  // namespace sales
