#include "frame/documents/ReturnShares.h"

#include <map>

#include "frame/documents/PurchaseMoney.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"

namespace documents {

TReturnKind SalesReturnKind() {
  return {.Name = "sales", .HeaderTable = "Trans_a", .LineTable = "Trans_b", .Type = 8, .SourceType = 7,
          .SourceStoreColumn = "Sales_Store_id", .SourceNumberColumn = "Sales_Trans_ID",
          .SourceTypeColumn = "Sales_Trans_type"};
}

// A purchase return is made in the store of the invoice it returns.
TReturnKind PurchaseReturnKind() {
  return {.Name = "purchase", .HeaderTable = "Trans_a", .LineTable = "Trans_b", .Type = 6, .SourceType = 5,
          .PriceColumn = "Cost", .LinesHoldCost = true, .SourceStoreColumn = "Store_id",
          .SourceNumberColumn = "Purch_Rej_InvID"};
}

TReturnKind TillReturnKind() {
  return {.Name = "till", .HeaderTable = "Trans_pos_a", .LineTable = "Trans_pos_b", .Type = 8, .SourceType = 7,
          .ByCashier = true, .SecondDiscountColumn = "0", .SourceStoreColumn = "Rej_Store_id",
          .SourceNumberColumn = "Rej_Trans_id", .SourceCashierColumn = "Rej_Cashier_id"};
}

namespace {

// The statements of a kind. Each reads the returned document by its key: store, number and,
// for the till, terminal (KeyParams).

db::Params KeyParams(const TReturnKind& kind, const TReturnSource& source) {
  db::Params key{source.Store_id, source.Trans_id};
  if (kind.ByCashier) key.emplace_back(source.Cashier_id);
  return key;
}

// The returned document's key in its own tables.
std::string SourceKey(const TReturnKind& kind) {
  return "Store_id = ? AND Trans_type = " + std::to_string(kind.SourceType) + " AND Trans_id = ?" +
         (kind.ByCashier ? " AND Cashier_id = ?" : "");
}

// Row_id, Qty, price, Disc_a, second discount and TaxPercent of its live lines.
std::string SourceLinesSql(const TReturnKind& kind) {
  return "SELECT Row_id, Qty, " + kind.PriceColumn + ", Disc_a, " + kind.SecondDiscountColumn + ", TaxPercent FROM " +
         kind.LineTable + " WHERE " + SourceKey(kind) + " AND Deleted = 0 ORDER BY Row_id";
}

// Disc_a, TaxAmount, Extra_cost and Net_cost of its header.
std::string SourceHeaderSql(const TReturnKind& kind) {
  return "SELECT Disc_a, TaxAmount, Extra_cost, Net_cost FROM " + kind.HeaderTable + " WHERE " + SourceKey(kind);
}

// Its live returns with their live lines: Store_id, Trans_id, Cashier_id (0 off the till),
// Return_id (null for a return without lines), Qty, and the return's stored Items_cost,
// Disc_a, TaxAmount, Extra_cost, Net_cost and Own_Extra_cost, in the order the returns count.
std::string ReturnsSql(const TReturnKind& kind) {
  const std::string cashier = kind.ByCashier ? "a.Cashier_id" : "0";
  std::string sql = "SELECT a.Store_id, a.Trans_id, " + cashier +
                    ", b.Return_id, b.Qty, a.Items_cost, a.Disc_a, a.TaxAmount, a.Extra_cost, a.Net_cost, a.Own_Extra_cost FROM " +
                    kind.HeaderTable + " a LEFT JOIN " + kind.LineTable +
                    " b ON b.Store_id = a.Store_id AND b.Trans_type = a.Trans_type AND b.Trans_id = a.Trans_id";
  if (kind.ByCashier) sql += " AND b.Cashier_id = a.Cashier_id";
  sql += " AND b.Deleted = 0 WHERE a." + kind.SourceStoreColumn + " = ? AND a." + kind.SourceNumberColumn + " = ?";
  if (kind.ByCashier) sql += " AND a." + kind.SourceCashierColumn + " = ?";
  if (!kind.SourceTypeColumn.empty())
    sql += " AND a." + kind.SourceTypeColumn + " = " + std::to_string(kind.SourceType);
  sql += " AND a.Trans_type = " + std::to_string(kind.Type) + " AND a.Deleted = 0 ORDER BY a.Trans_id, ";
  if (kind.ByCashier) sql += "a.Cashier_id, ";
  return sql + "a.Store_id, b.Row_id";
}

// Every document with a live return: its store, number and terminal (0 off the till).
std::string SourcesSql(const TReturnKind& kind) {
  std::string sql = "SELECT DISTINCT " + kind.SourceStoreColumn + ", " + kind.SourceNumberColumn + ", " +
                    (kind.ByCashier ? kind.SourceCashierColumn : std::string("0")) + " FROM " + kind.HeaderTable +
                    " WHERE Trans_type = " + std::to_string(kind.Type) + " AND Deleted = 0";
  if (!kind.SourceTypeColumn.empty())
    sql += " AND " + kind.SourceTypeColumn + " = " + std::to_string(kind.SourceType);
  return sql + " AND " + kind.SourceNumberColumn + " > 0";
}

}  // namespace

bool ReturnShares(db::Connection& c, const TReturnKind& kind, const TReturnSource& source,
                  std::vector<TReturnShare>& out, std::string& error) {
  out.clear();
  const db::Params key = KeyParams(kind, source);
  const auto lines = c.query(SourceLinesSql(kind), key);
  const auto header = lines ? c.query(SourceHeaderSql(kind), key) : db::QueryResult{};
  const auto returns = lines && header ? c.query(ReturnsSql(kind), key) : db::QueryResult{};
  if (!lines || !header || !returns) {
    error = !lines ? lines.error : !header ? header.error : returns.error;
    return false;
  }
  // The stored document: its lines' money and its totals as stored.
  std::map<int, std::size_t> rowAt;
  std::vector<TLineMoney> money;
  TLineSums sums;
  for (const auto& r : lines.rows) {
    const Currency qty = db::ValueMoney(r[1]), p = db::ValueMoney(r[2]), d1 = db::ValueMoney(r[3]),
                   d2 = db::ValueMoney(r[4]), tax = db::ValueMoney(r[5]);
    money.push_back(kind.LinesHoldCost ? PurchaseLineMoney(qty, p, d1, d2, tax) : TLineMoney{qty, p, d1, d2, tax});
    sums.Add(money.back());
    rowAt[db::ValueInt(r[0])] = money.size() - 1;
  }
  if (header.empty()) return true;  // no document: nothing to credit
  const auto& h = header.rows[0];
  const TDocumentTotals totals = StoredTotals(sums, db::ValueMoney(h[0]), db::ValueMoney(h[1]), db::ValueMoney(h[2]),
                                              db::ValueMoney(h[3]), Currency{});
  // Each return's quantities per returned line, added to those of the returns before it.
  std::vector<Currency> before(money.size());
  for (std::size_t i = 0; i < returns.rows.size();) {
    const auto& first = returns.rows[i];
    TReturnShare s;
    s.Key = {db::ValueInt(first[0]), db::ValueInt(first[1]), db::ValueInt(first[2])};
    // A return saved before its own extra cost had a column of its own: all its extra is its own.
    const Currency extra = db::ValueMoney(first[8]);
    s.Own = first[10].isNull() ? extra : db::ValueMoney(first[10]);
    TReturnCredit& k = s.Stored;
    k = {db::ValueMoney(first[5]), db::ValueMoney(first[6]), db::ValueMoney(first[7]), db::ValueMoney(first[9]) - s.Own,
         extra - s.Own};
    k.Rounding = k.Net - (k.Goods - k.Discount + k.Vat + k.Extra);
    std::vector<Currency> after = before;
    for (; i < returns.rows.size(); ++i) {
      const auto& r = returns.rows[i];
      if (TReturnKey{db::ValueInt(r[0]), db::ValueInt(r[1]), db::ValueInt(r[2])} != s.Key) break;
      if (r[3].isNull()) continue;
      const auto at = rowAt.find(db::ValueInt(r[3]));
      if (at != rowAt.end()) after[at->second] += db::ValueMoney(r[4]);
    }
    s.Share = ReturnCredit(money, totals, before, after);
    out.push_back(s);
    before = std::move(after);
  }
  return true;
}

bool ReturnedDocuments(db::Connection& c, const TReturnKind& kind, std::vector<TReturnSource>& out,
                       std::string& error) {
  out.clear();
  const auto rows = c.query(SourcesSql(kind));
  if (!rows) {
    error = rows.error;
    return false;
  }
  for (const auto& r : rows.rows) out.push_back({db::ValueInt(r[0]), db::ValueInt(r[1]), db::ValueInt(r[2])});
  return true;
}

}  // namespace documents
