/*
 * Checks the item and unit of a document line and, once the line is saved, compares its prices
 * with the stored ones, keeps its names and returns the stock left. Reads are sent early to spare
 * statements: CheckLineItemAndUnit sends the prices' read through TKeptPrices, and TKeptStock
 * holds one of the balance. AfterLineSaved uses what these hold if it still fits the line and the
 * connection, and puts whatever else is wanted into one statement. Results are read by column
 * position, so a select and the code reading its row must change together.
 */
#include "frame/documents/SavedLine.h"

#include "engines/stock/BatchCost.h"
#include "engines/stock/ItemChecks.h"
#include "engines/stock/ItemFacts.h"
#include "engines/stock/KitCost.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/routines/Converters.h"
#include "frame/documents/LineNames.h"
#include "frame/stockcalls/StockCalls.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/db/Value.h"

namespace documents {

TSavedLine SavedLineOf(const db::Dataset& l, int Store_id) {
  TSavedLine saved;
  saved.Store_id = Store_id;
  saved.Item_id = l.FieldByName("Item_id").AsString();
  saved.Unit_id = db::FieldInt(l.FieldByName("Unit_id"));
  saved.Batch_id = db::FieldInt(l.FieldByName("Batch_id"));
  saved.Exp_date = db::FieldInt(l.FieldByName("Exp_date"));
  // Cost, Price, Qty and Bonus_Qty are looked up with FindField because a line's dataset may lack
  // them; the amount then keeps its default.
  if (const db::Field* cost = l.FindField("Cost")) saved.PurchPrice = db::FieldMoney(*cost);
  if (const db::Field* price = l.FindField("Price")) saved.SalesPrice = db::FieldMoney(*price);
  if (const db::Field* qty = l.FindField("Qty")) saved.Leaving = db::FieldMoney(*qty);
  // Bonus goods leave stock too: quantity 10 with bonus 2 makes 12 leaving, the figure a kit's
  // cost is worked out for.
  if (const db::Field* bonus = l.FindField("Bonus_Qty")) saved.Leaving += db::FieldMoney(*bonus);
  return saved;
}

namespace {

// A subselect that finds no row yields null, which counts here as 0.
Currency Money(const db::Value& v) { return v.isNull() ? Currency{} : v.AsCurrency(); }

bool HasBatch(const TSavedLine& l) { return l.Batch_id != 0 || l.Exp_date != 0; }

}  // namespace

void ComparePrice(bool purchase, const TSavedLine& l, const TStoredPrices& stored) {
  CompareItemPrice(purchase, l.Item_id, l.Unit_id, l.Batch_id, l.Exp_date, purchase ? l.PurchPrice : l.SalesPrice,
                   stored, false, PriceQuestionByConfirm());
}

void TKeptPrices::Send(db::Connection& c, const TSavedLine& l) {
  const std::string first = c.dialect().limitClause(1);
  const std::string batchRow = " FROM Items_prices WHERE Item_id = ? AND Unit_id = ? AND Batch_ID = ? AND Exp_Date = ?" + first;
  const std::string unitRow = " FROM Items_units WHERE Item_id = ? AND Unit_id = ?" + first;
  // Taken before the read: a commit of another connection after it is seen next time.
  sentOthers_ = c.othersVersion();
  // Placeholders are filled by position, so the values follow the columns below: the batch key
  // twice, the unit key twice, the names' values, the unit, item and unit, and last the batch
  // cost's values.
  db::Params p{l.Item_id, l.Unit_id, l.Batch_id, l.Exp_date, l.Item_id, l.Unit_id, l.Batch_id, l.Exp_date,
               l.Item_id, l.Unit_id, l.Item_id, l.Unit_id};
  const db::Params names = LineNamesParams(l.Item_id, l.Unit_id);
  p.insert(p.end(), names.begin(), names.end());
  p.insert(p.end(), {l.Unit_id, l.Item_id, l.Unit_id});
  const db::Params cost = BatchCostParams(l.Item_id, l.Unit_id, l.Batch_id, l.Exp_date);
  p.insert(p.end(), cost.begin(), cost.end());
  // Read relies on this order: prices at 0 to 3, names from 4, the two counts at 8 and 9, cost
  // parts from 10. As the prices are subselects, a missing price row gives a null column and not
  // an empty result.
  sent_ = c.queryWithNext("SELECT (SELECT Purch_Price" + batchRow + "), (SELECT Sales_Price" + batchRow +
                              "), (SELECT Cost" + unitRow + "), (SELECT Price" + unitRow + "), " + LineNamesColumns(c) +
                              ", (SELECT COUNT(*) FROM LUnit WHERE Item_id = ?), "
                              "(SELECT COUNT(*) FROM Items_units WHERE Item_id = ? AND Unit_id = ?), " +
                              BatchCostColumns(c.dialect()),
                          p);
  sentLine_ = {l.Item_id, l.Unit_id, l.Batch_id, l.Exp_date};
  sentConn_ = c.serial();
}

bool TKeptPrices::Read(db::Connection& c, const TSavedLine& l) {
  // Cleared first, so that a read that fails further down leaves nothing Current would accept.
  valid_ = false;
  stored_ = TStoredPrices{};
  unitExists_ = itemHasUnit_ = false;
  // The read sent for this line on this connection under what it still reads (inside the
  // same unit of work), else one sent now.
  std::shared_ptr<db::LaterRead> sent = std::move(sent_);
  const bool mine = sent && sentConn_ == c.serial() && sentOthers_ == c.othersVersion() &&
                    sentLine_ == TLineKey{l.Item_id, l.Unit_id, l.Batch_id, l.Exp_date};
  if (!mine) {
    Send(c, l);
    sent = std::move(sent_);
  }
  // The count taken before the read was sent is the one kept. Had another connection committed
  // since, the present count would make older prices look current.
  const std::uint64_t others = sentOthers_;
  const db::QueryResult& r = sent->result();
  if (!r.ok || r.rows.empty()) return false;
  const auto& row = r.rows[0];
  KeepLineNames(c, l.Item_id, l.Unit_id, LineNamesAt(row, 4), others);
  unitExists_ = !row[8].isNull() && row[8].AsInteger() > 0;
  itemHasUnit_ = !row[9].isNull() && row[9].AsInteger() > 0;
  stored_.BatchCost = Money(row[0]);
  stored_.BatchPrice = Money(row[1]);
  stored_.UnitCost = Money(row[2]);
  stored_.UnitPrice = Money(row[3]);
  stored_.LineCost = UnitCostOf(BatchCostPartsAt(row, 10));
  stored_.Cost = stored_.LineCost.Unit;
  // A kit is never bought: it costs what its parts that leave stock for the line cost.
  kit_ = ItemFactsRead(c, l.Item_id).IsKit;
  if (kit_) {
    // A kit's cost depends on the store and the quantity leaving, so it replaces the batch cost
    // set above; if it cannot be read, the prices are not kept either.
    if (!ReadKitCost(c, l.Item_id, l.Unit_id, l.Store_id, l.Leaving, stored_.LineCost)) return false;
    stored_.Cost = stored_.LineCost.Unit;
  }
  leaving_ = l.Leaving;
  valid_ = true;
  item_ = l.Item_id;
  unit_ = l.Unit_id;
  batch_ = l.Batch_id;
  exp_ = l.Exp_date;
  conn_ = c.serial();
  others_ = others;
  units_ = c.tableWriteCount("Items_units");
  prices_ = c.tableWriteCount("Items_prices");
  return true;
}

// Kept prices serve only the same item, unit, batch and expiry on the same connection, with no
// commit by others and no counted write to either price table since. The quantity matters for a
// kit alone: prices read for 2 pieces of a kit are not used for 3, while those of an ordinary item
// are.
bool TKeptPrices::Current(db::Connection& c, const TSavedLine& l) const {
  return valid_ && item_ == l.Item_id && unit_ == l.Unit_id && batch_ == l.Batch_id && exp_ == l.Exp_date &&
         (!kit_ || leaving_ == l.Leaving) && conn_ == c.serial() && others_ == c.othersVersion() &&
         units_ == c.tableWriteCount("Items_units") && prices_ == c.tableWriteCount("Items_prices");
}

bool CheckLineItemAndUnit(const db::Field& Item_id, const db::Field& Unit_id, TItemUse Use, const TSavedLine& line,
                          TKeptPrices& Prices) {
  // A unit that is a plain number is asked with the prices; anything else, or a unit the
  // read did not find, goes to the engine's own check, which refuses with its message. The
  // prices' read goes with the item's facts' read.
  const std::string unit = FieldAsTrimStr(Unit_id);
  TTStock* stock = SessionStock();
  // The length is tested before the conversion: nine characters hold at most 999999999, which fits
  // an int.
  const bool ask = IsIntegerText(unit) && unit.size() <= 9 && std::stoll(unit) == line.Unit_id && stock;
  if (ask) Prices.Send(stock->Db(), line);
  if (!CheckItemIdField(Item_id, true)) return false;
  if (Use == TItemUse::Sell && !CheckCanSell(Item_id, true)) return false;
  if (Use == TItemUse::Buy && !CheckCanBuy(Item_id, true)) return false;
  // Read only after the item has passed its checks. The prices stay in Prices, where
  // AfterLineSaved can use them without another statement.
  const bool asked = ask && Prices.Read(stock->Db(), line);
  if (asked && Prices.UnitExists() && Prices.ItemHasUnit()) return true;
  return CheckItemUnit(Item_id, Unit_id, true);
}

namespace {

// The statement of the stock label: without batches the item's whole balance in the store;
// with them, of the batch and expiry given (all of its rows when neither is).
void StockSelect(TTStock& stock, const TSavedLine& l, const TItemFacts& facts, std::string& sql, db::Params& params) {
  sql = "SELECT SUM(Qty_in - Qty_out) FROM Items_stock WHERE Store_id = ? AND Item_id = ?";
  params = {l.Store_id, l.Item_id};
  // The setting's callback may be unset, so it is tested before it is called.
  if (stock.UseExpireDate && stock.UseExpireDate() && facts.UseDate) {
    if (l.Batch_id > 0) {
      sql += " AND Batch_id = ?";
      params.emplace_back(l.Batch_id);
    }
    if (l.Exp_date > 0) {
      sql += " AND Exp_date = ?";
      params.emplace_back(l.Exp_date);
    }
  }
}

}  // namespace

void TKeptStock::Send(db::Connection& c, const TSavedLine& l) {
  // An earlier line's read is dropped before the early return, so it cannot linger when nothing is
  // sent for this line.
  sent_.Forget();
  TTStock* stock = SessionStock();
  TItemFacts facts;
  if (!stock || l.Item_id.empty() || !c.inUnitOfWork() || !ReadItemFacts(c, l.Item_id, facts) || !facts.Exists) return;
  std::string sql;
  db::Params params;
  StockSelect(*stock, l, facts, sql, params);
  sent_.Send(c, "SELECT (" + sql + ")", std::move(params), {"Items_stock"});
}

bool TKeptStock::Take(db::Connection& c, const std::string& sql, const db::Params& params, Currency& left) {
  // The statement is wrapped exactly as in Send, so that the text and values asked for match those
  // sent.
  const auto r = sent_.Take(c, "SELECT (" + sql + ")", params);
  if (!r || r->rows.empty()) return false;
  left = Money(r->rows[0][0]);
  return true;
}

Currency AfterLineSaved(const TSavedLine& l, TSavedLineAsks asks, const TKeptPrices* kept, TKeptStock* keptStock) {
  TTStock* stock = SessionStock();
  if (!stock) return {};
  db::Connection& c = stock->Db();
  // A line price of 0 is not compared, so it raises no price question.
  asks.PurchPrice = asks.PurchPrice && !l.PurchPrice.isZero();
  asks.SalesPrice = asks.SalesPrice && !l.SalesPrice.isZero();
  // The item's facts are kept through the unit of work that saved the line: no statement.
  TItemFacts facts;
  asks.Stock = asks.Stock && !l.Item_id.empty() && ReadItemFacts(c, l.Item_id, facts) && facts.Exists;
  if (!asks.Stock && !asks.PurchPrice && !asks.SalesPrice && !asks.Names) return {};

  const std::string first = c.dialect().limitClause(1);
  std::string sql = "SELECT ";
  db::Params p;
  auto column = [&](const std::string& select, const db::Params& values) {
    // The bare opening text means no column has been added yet; the same test later tells whether
    // there is anything to query.
    sql += (sql == "SELECT " ? "(" : ", (") + select + ")";
    p.insert(p.end(), values.begin(), values.end());
  };
  Currency keptLeft;
  bool stockKept = false;
  if (asks.Stock) {
    std::string s;
    db::Params sp;
    StockSelect(*stock, l, facts, s, sp);
    stockKept = keptStock && keptStock->Take(c, s, sp, keptLeft);
    // The balance has to be the first column, since it is the first one taken from the row.
    if (!stockKept) column(s, sp);
  } else if (keptStock) {
    keptStock->Take(c, {}, {}, keptLeft);  // a read for another line serves nothing
  }
  if ((asks.PurchPrice || asks.SalesPrice) && kept && kept->Current(c, l)) {
    if (asks.PurchPrice) ComparePrice(true, l, kept->Stored());
    if (asks.SalesPrice) ComparePrice(false, l, kept->Stored());
    asks.PurchPrice = asks.SalesPrice = false;
    asks.Names = false;  // read with the kept prices
    // When the stock was asked for but not kept, control goes on and queries the balance alone.
    if (!asks.Stock || stockKept) return keptLeft;
  }
  const bool prices = asks.PurchPrice || asks.SalesPrice;
  if (prices) {
    const db::Params unitKey{l.Item_id, l.Unit_id};
    column("SELECT Cost FROM Items_units WHERE Item_id = ? AND Unit_id = ?" + first, unitKey);
    column("SELECT Price FROM Items_units WHERE Item_id = ? AND Unit_id = ?" + first, unitKey);
    // The same test guards the reading of these two columns; if the two differed, the index would
    // slip and the names would be read from the wrong place.
    if (HasBatch(l)) {
      const db::Params batchKey{l.Item_id, l.Unit_id, l.Batch_id, l.Exp_date};
      const std::string where = " FROM Items_prices WHERE Item_id = ? AND Unit_id = ? AND Batch_ID = ? AND Exp_Date = ?";
      column("SELECT Purch_Price" + where + first, batchKey);
      column("SELECT Sales_Price" + where + first, batchKey);
    }
  }
  if (asks.Names) {
    sql += (sql == "SELECT " ? "" : ", ") + LineNamesColumns(c);
    const db::Params names = LineNamesParams(l.Item_id, l.Unit_id);
    p.insert(p.end(), names.begin(), names.end());
  }
  if (sql == "SELECT ") return keptLeft;  // the stock alone, and it was read with the save
  // Taken before the query, as in TKeptPrices::Send, so the names are not kept under a count newer
  // than their read.
  const std::uint64_t others = c.othersVersion();
  const auto r = c.query(sql, p);
  // A read that failed compares as stored prices of 0, as each price's own read did.
  const std::vector<db::Value> none(9);
  const std::vector<db::Value>& row = r.ok && !r.rows.empty() ? r.rows[0] : none;
  std::size_t i = 0;
  // The index moves only past columns that were selected. With stock and batch prices the balance
  // is at 0, prices at 1 to 4 and names from 5; with the stock already kept, prices start at 0 and
  // names at 4.
  const Currency left = stockKept ? keptLeft : asks.Stock ? Money(row[i++]) : Currency{};
  if (prices) {
    TStoredPrices stored;
    stored.UnitCost = Money(row[i++]);
    stored.UnitPrice = Money(row[i++]);
    if (HasBatch(l)) {
      stored.BatchCost = Money(row[i++]);
      stored.BatchPrice = Money(row[i++]);
    }
    if (asks.PurchPrice) ComparePrice(true, l, stored);
    if (asks.SalesPrice) ComparePrice(false, l, stored);
  }
  if (asks.Names && r.ok && !r.rows.empty()) KeepLineNames(c, l.Item_id, l.Unit_id, LineNamesAt(row, i), others);
  return left;
}

}  // namespace documents
