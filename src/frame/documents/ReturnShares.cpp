#include "frame/documents/ReturnShares.h"

#include <map>

#include "frame/documents/PurchaseMoney.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"

namespace documents {

namespace {

// The returns' columns after their keys, shared by the kinds.
const char* const kReturnFigures = "a.Items_cost, a.Disc_a, a.TaxAmount, a.Extra_cost, a.Net_cost";

}  // namespace

TReturnKind SalesReturnKind() {
  TReturnKind k;
  k.Name = "sales";
  k.HeaderTable = "Trans_a";
  k.Type = 8;
  k.SourceLines =
      "SELECT Row_id, Qty, Price, Disc_a, Disc_a_2, TaxPercent FROM Trans_b WHERE Store_id = ? AND Trans_type = 7 AND "
      "Trans_id = ? AND Deleted = 0 ORDER BY Row_id";
  k.SourceHeader = "SELECT Disc_a, TaxAmount, Extra_cost, Net_cost FROM Trans_a WHERE Store_id = ? AND Trans_type = 7 "
                   "AND Trans_ID = ?";
  k.Returns = std::string("SELECT a.Store_id, a.Trans_ID, 0, b.Return_id, b.Qty, ") + kReturnFigures +
              " FROM Trans_a a LEFT JOIN Trans_b b ON b.Store_id = a.Store_id AND b.Trans_type = a.Trans_type AND "
              "b.Trans_id = a.Trans_ID AND b.Deleted = 0 WHERE a.Sales_Store_id = ? AND a.Sales_Trans_ID = ? AND "
              "a.Sales_Trans_type = 7 AND a.Trans_type = 8 AND a.Deleted = 0 ORDER BY a.Trans_ID, a.Store_id, b.Row_id";
  k.Sources = "SELECT DISTINCT Sales_Store_id, Sales_Trans_ID, 0 FROM Trans_a WHERE Trans_type = 8 AND Deleted = 0 AND "
              "Sales_Trans_type = 7 AND Sales_Trans_ID > 0";
  return k;
}

TReturnKind PurchaseReturnKind() {
  TReturnKind k;
  k.Name = "purchase";
  k.HeaderTable = "Trans_a";
  k.Type = 6;
  k.SourceLines =
      "SELECT Row_id, Qty, Cost, Disc_a, Disc_a_2, TaxPercent FROM Trans_b WHERE Store_id = ? AND Trans_type = 5 AND "
      "Trans_id = ? AND Deleted = 0 ORDER BY Row_id";
  k.LinesHoldCost = true;
  k.SourceHeader = "SELECT Disc_a, TaxAmount, Extra_cost, Net_cost FROM Trans_a WHERE Store_id = ? AND Trans_type = 5 "
                   "AND Trans_ID = ?";
  k.Returns = std::string("SELECT a.Store_id, a.Trans_ID, 0, b.Return_id, b.Qty, ") + kReturnFigures +
              " FROM Trans_a a LEFT JOIN Trans_b b ON b.Store_id = a.Store_id AND b.Trans_type = a.Trans_type AND "
              "b.Trans_id = a.Trans_ID AND b.Deleted = 0 WHERE a.Store_id = ? AND a.Purch_Rej_InvID = ? AND "
              "a.Trans_type = 6 AND a.Deleted = 0 ORDER BY a.Trans_ID, a.Store_id, b.Row_id";
  k.Sources = "SELECT DISTINCT Store_id, Purch_Rej_InvID, 0 FROM Trans_a WHERE Trans_type = 6 AND Deleted = 0 AND "
              "Purch_Rej_InvID > 0";
  return k;
}

TReturnKind TillReturnKind() {
  TReturnKind k;
  k.Name = "till";
  k.HeaderTable = "Trans_pos_a";
  k.Type = 8;
  k.ByCashier = true;
  k.SourceLines =
      "SELECT Row_id, Qty, Price, Disc_a, 0, TaxPercent FROM Trans_pos_b WHERE Store_id = ? AND Trans_type = 7 AND "
      "Trans_id = ? AND Cashier_id = ? AND Deleted = 0 ORDER BY Row_id";
  k.SourceHeader = "SELECT Disc_a, TaxAmount, Extra_cost, Net_cost FROM Trans_pos_a WHERE Store_id = ? AND "
                   "Trans_type = 7 AND Trans_id = ? AND Cashier_id = ?";
  k.Returns = std::string("SELECT a.Store_id, a.Trans_id, a.Cashier_id, b.Return_id, b.Qty, ") + kReturnFigures +
              " FROM Trans_pos_a a LEFT JOIN Trans_pos_b b ON b.Store_id = a.Store_id AND b.Trans_type = a.Trans_type "
              "AND b.Trans_id = a.Trans_id AND b.Cashier_id = a.Cashier_id AND b.Deleted = 0 WHERE a.Rej_Store_id = ? "
              "AND a.Rej_Trans_id = ? AND a.Rej_Cashier_id = ? AND a.Trans_type = 8 AND a.Deleted = 0 "
              "ORDER BY a.Trans_id, a.Cashier_id, a.Store_id, b.Row_id";
  k.Sources = "SELECT DISTINCT Rej_Store_id, Rej_Trans_id, Rej_Cashier_id FROM Trans_pos_a WHERE Trans_type = 8 AND "
              "Deleted = 0 AND Rej_Trans_id > 0";
  return k;
}

bool ReturnShares(db::Connection& c, const TReturnKind& kind, const TReturnSource& source,
                  std::vector<TReturnShare>& out, std::string& error) {
  out.clear();
  db::Params key{source.Store_id, source.Trans_id};
  if (kind.ByCashier) key.emplace_back(source.Cashier_id);
  const auto lines = c.query(kind.SourceLines, key);
  const auto header = lines ? c.query(kind.SourceHeader, key) : db::QueryResult{};
  const auto returns = lines && header ? c.query(kind.Returns, key) : db::QueryResult{};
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
    s.Extra = db::ValueMoney(first[8]);
    s.Stored = {db::ValueMoney(first[5]), db::ValueMoney(first[6]), db::ValueMoney(first[7]),
                db::ValueMoney(first[9]) - s.Extra};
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

}  // namespace documents
