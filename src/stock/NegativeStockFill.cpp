#include "stock/NegativeStockFill.h"

#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"

namespace {

// How many parts of the statement over the stock rows bind the store (and the items after it).
constexpr int kParts = 8;

// " AND <column> IN (?, ...)" for `items` ids; nothing for none.
std::string ofItems(const std::string& column, std::size_t items) {
  if (items == 0) return {};
  std::string s = " AND " + column + " IN (";
  for (std::size_t i = 0; i < items; ++i) s += i ? ", ?" : "?";
  return s + ")";
}

// One sum of a line column per batch of the store.
std::string sumOf(const char* table, const char* types, const char* column, std::size_t items) {
  return std::string("(SELECT Store_id, Item_id, Batch_id, Exp_date, SUM(COALESCE(") + column + ", 0)) AS Qty FROM " +
         table + " WHERE Store_id = ?" + ofItems("Item_id", items) + " AND Deleted = 0 AND Trans_type IN (" + types +
         ") GROUP BY Store_id, Item_id, Batch_id, Exp_date)";
}

std::string joinOn(const char* alias) {
  const std::string a = alias;
  return " ON " + a + ".Store_id = s.Store_id AND " + a + ".Item_id = s.Item_id AND " + a + ".Batch_id = s.Batch_id AND " +
         a + ".Exp_date = s.Exp_date";
}

// The candidates among `batches` (the stock rows, or a table of rows of the same columns),
// by item, batch and expiry. Binds the store and the items in each of its parts.
std::string over(const std::string& batches, std::size_t items) {
  // Goods a transfer takes out of its store arrive in the header's target store.
  const std::string stockIn =
      "(SELECT Store_id, Item_id, Batch_id, Exp_date, SUM(Qty) AS Qty FROM ("
      "SELECT Store_id, Item_id, Batch_id, Exp_date, COALESCE(Qty_in, 0) AS Qty FROM Trans_b "
      "WHERE Store_id = ?" + ofItems("Item_id", items) + " AND Deleted = 0 AND Trans_type IN (1, 3, 5) "
      "UNION ALL SELECT a.TStore_id, b.Item_id, b.Batch_id, b.Exp_date, COALESCE(b.Qty_out, 0) FROM Trans_b b "
      "JOIN Trans_a a ON a.Store_id = b.Store_id AND a.Trans_type = b.Trans_type AND a.Trans_id = b.Trans_id "
      "WHERE a.TStore_id = ?" + ofItems("b.Item_id", items) +
      " AND b.Trans_type = 4 AND b.Deleted = 0) x GROUP BY Store_id, Item_id, Batch_id, Exp_date)";
  const std::string in = "(COALESCE(si.Qty, 0) + CASE WHEN si.Qty IS NULL THEN 0 ELSE COALESCE(sr.Qty, 0) END + "
                         "COALESCE(pr.Qty, 0))";
  const std::string out = "(COALESCE(so.Qty, 0) + CASE WHEN so.Qty IS NULL THEN 0 ELSE COALESCE(pj.Qty, 0) END + "
                          "COALESCE(ps.Qty, 0))";
  // A kit's own row is no batch: what its lines take out leaves its parts.
  return "SELECT s.Item_id, s.Batch_id, s.Exp_date, ROUND(" + in + " - " + out + ", 4) AS ItemStockQty, it.Unit_id "
         "FROM " + batches + " s JOIN Items it ON it.Item_id = s.Item_id "
         "LEFT JOIN " + stockIn + " si" + joinOn("si") +
         " LEFT JOIN " + sumOf("Trans_b", "8", "Qty_in", items) + " sr" + joinOn("sr") +
         " LEFT JOIN " + sumOf("Trans_pos_b", "8", "Qty_in", items) + " pr" + joinOn("pr") +
         " LEFT JOIN " + sumOf("Trans_b", "2, 3, 4, 7", "Qty_out", items) + " so" + joinOn("so") +
         " LEFT JOIN " + sumOf("Trans_b", "6", "Qty_out", items) + " pj" + joinOn("pj") +
         " LEFT JOIN " + sumOf("Trans_pos_b", "7", "Qty_out", items) + " ps" + joinOn("ps") +
         " WHERE s.Store_id = ?" + ofItems("s.Item_id", items) +
         " AND COALESCE(it.Is_asm, 0) = 0 AND (ROUND(" + in + ", 4) <> ROUND(COALESCE(s.Qty_in, 0), 4) OR ROUND(" + out +
         ", 4) <> ROUND(COALESCE(s.Qty_out, 0), 4)) AND ROUND(" + in + " - " + out + ", 4) < 0 "
         "ORDER BY s.Item_id, s.Batch_id, s.Exp_date";
}

// The batches the store's lines (of the listed items) take out of that have no stock row, as
// rows of nothing in and nothing out. Binds the store and the items twice.
std::string rowlessBatches(std::size_t items) {
  const auto of = [&](const char* table, const char* types) {
    return std::string("SELECT l.Store_id, l.Item_id, l.Batch_id, l.Exp_date FROM ") + table + " l WHERE l.Store_id = ?" +
           ofItems("l.Item_id", items) + " AND l.Deleted = 0 AND l.Trans_type IN (" + types +
           ") AND NOT EXISTS (SELECT 1 FROM Items_stock x WHERE x.Store_id = l.Store_id AND x.Item_id = l.Item_id AND "
           "x.Batch_id = l.Batch_id AND x.Exp_date = l.Exp_date)";
  };
  return "(SELECT o.Store_id, o.Item_id, o.Batch_id, o.Exp_date, 0 AS Qty_in, 0 AS Qty_out FROM (" +
         of("Trans_b", "2, 3, 4, 7") + " UNION " + of("Trans_pos_b", "7") + ") o)";
}

// The items of those batches, in id order.
std::string rowlessItems(std::size_t items) {
  return "SELECT DISTINCT r.Item_id FROM " + rowlessBatches(items) + " r ORDER BY 1";
}

// The statement's rows read with `parts` parts each binding the store and the items.
db::QueryResult read(db::Connection& c, const std::string& sql, int parts, int store,
                     const std::vector<std::string>& items) {
  db::Params p;
  for (int i = 0; i < parts; ++i) {
    p.emplace_back(store);
    for (const auto& item : items) p.emplace_back(item);
  }
  return c.query(sql, p);
}

bool readCandidates(db::Connection& c, int store, const std::vector<std::string>& items, std::vector<TNegativeBatch>& out,
                    std::string& error) {
  out.clear();
  const auto batchesOf = [&](const db::QueryResult& r, std::vector<TNegativeBatch>& to) {
    for (const auto& row : r.rows) {
      TNegativeBatch b;
      b.Item_id = row[0].AsString();
      b.Batch_id = ValueInt(row[1]);
      b.Exp_date = ValueInt(row[2]);
      b.Balance = row[3].isNull() ? Currency{} : Currency::fromDouble(row[3].AsFloat());
      b.Unit_id = ValueInt(row[4]);
      to.push_back(b);
    }
  };
  const auto r = read(c, over("Items_stock", items.size()), kParts, store, items);
  if (!r) {
    error = r.error;
    return false;
  }
  batchesOf(r, out);
  // A batch the lines take out of without a row (lost, or lines written past the engine) is
  // read on its own, for its few items: the store's rows keep their plan.
  const auto lacking = read(c, rowlessItems(items.size()), 2, store, items);
  if (!lacking) {
    error = lacking.error;
    return false;
  }
  if (lacking.rows.empty()) return true;
  std::vector<std::string> few;
  for (const auto& row : lacking.rows) few.push_back(row[0].AsString());
  const auto more = read(c, over(rowlessBatches(few.size()), few.size()), kParts + 2, store, few);
  if (!more) {
    error = more.error;
    return false;
  }
  std::vector<TNegativeBatch> added;
  batchesOf(more, added);
  // Each after its item's other batches: the fill takes an item's batches together.
  for (TNegativeBatch& b : added) {
    auto at = out.end();
    for (auto it = out.begin(); it != out.end(); ++it)
      if (it->Item_id == b.Item_id) at = it + 1;
    out.insert(at, std::move(b));
  }
  return true;
}

}  // namespace

std::string NegativeStockStatement(std::size_t items) { return over("Items_stock", items); }

bool NegativeStockCandidates(db::Connection& c, int Store_id, std::vector<TNegativeBatch>& Out, std::string& Error) {
  return readCandidates(c, Store_id, {}, Out, Error);
}

bool NegativeStockCandidates(db::Connection& c, int Store_id, const std::vector<std::string>& Items,
                             std::vector<TNegativeBatch>& Out, std::string& Error) {
  Out.clear();
  if (Items.empty()) return true;
  return readCandidates(c, Store_id, Items, Out, Error);
}
