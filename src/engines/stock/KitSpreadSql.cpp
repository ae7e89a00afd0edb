/*
 * Builds the text of one recursive statement that takes kits apart inside the database. The column
 * list, the starting SELECT and the recursive SELECT grow side by side, so their columns must keep
 * the same order and types.
 */
#include "engines/stock/KitSpreadSql.h"

#include "engines/stock/Stock.h"

namespace {

std::string IsKit(const std::string& item) {
  return "CASE WHEN EXISTS (SELECT 1 FROM Items i WHERE i.Item_id = " + item + " AND i.Is_asm <> 0) THEN 1 ELSE 0 END";
}

}  // namespace

std::string PlainItemsSql(const std::string& rows, const std::vector<std::string>& carried,
                          const std::vector<std::string>& quantities) {
  std::string names = "Item_id", first = "CAST(r.Item_id AS VARCHAR(35))", next = "CAST(a.Asm_id AS VARCHAR(35))";
  for (const auto& c : carried) {
    names += ", " + c;
    first += ", r." + c;
    next += ", ex." + c;
  }
  for (const auto& q : quantities) {
    names += ", " + q;
    first += ", CAST(r." + q + " AS NUMERIC)";
    next += ", CAST(ROUND(ex." + q + " * a.Qty, 4) AS NUMERIC)";
  }
  // The depth condition ends the recursion even when kits contain each other. A kit standing at
  // the limit is not expanded, and the last filter leaves it out.
  return "WITH RECURSIVE ex (" + names + ", IsKit, Depth) AS (SELECT " + first + ", " + IsKit("r.Item_id") +
         ", 0 FROM (" + rows + ") r UNION ALL SELECT " + next + ", " + IsKit("a.Asm_id") +
         ", ex.Depth + 1 FROM ex JOIN Items_asm a ON a.Item_id = ex.Item_id WHERE ex.IsKit = 1 AND ex.Depth < " +
         std::to_string(TTStock::kMaxKitDepth) + ") SELECT " + names + " FROM ex WHERE IsKit = 0";
}
