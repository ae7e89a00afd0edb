/*
 * Runs one query for each schema column that names a master record and turns the rows left without
 * a match into readable lines. The schema supplies both the columns to look at and the key of the
 * master they point to, and the connection only reads. A column that cannot be checked adds a line
 * of its own, and the scan goes on with the next.
 */
#include "support/NamedRecordsScan.h"

#include "foundation/schema/MasterReferences.h"
#include "platform/db/Connection.h"

namespace books {

std::vector<std::string> RowsNamingMissingRecords(db::Connection& conn) {
  std::vector<std::string> out;
  for (const schema::ColumnReference& r : schema::ColumnReferences()) {
    if (r.kind != schema::ReferenceKind::Names) continue;
    const std::optional<std::string> key = schema::KeyColumnOf(r.master);
    if (!key) {
      out.push_back(r.master + " declares no key of its own");
      continue;
    }
    // Compared as text, as a setting's value holds it; an empty value, 0 or "0" names nothing.
    const std::string value = "CAST(t." + r.column + " AS TEXT)";
    std::string sql = "SELECT " + value + " FROM " + r.table + " t WHERE t." + r.column + " IS NOT NULL AND " + value +
                      " NOT IN ('', '0') AND NOT EXISTS (SELECT 1 FROM " + r.master + " m WHERE CAST(m." + *key +
                      " AS TEXT) = " + value + ")";
    // Setting 0 stands for a column that always names this master; otherwise only rows of that
    // setting do.
    if (r.setting != 0) sql += " AND t.Setting_id = " + std::to_string(r.setting);
    const db::QueryResult q = conn.query(sql);
    if (!q.ok) {
      out.push_back(r.table + "." + r.column + ": " + q.error);
      continue;
    }
    if (q.rows.empty()) continue;
    std::string values;
    // One value per row, so two rows naming the same missing record show it twice and count as
    // two.
    for (const auto& row : q.rows) values += (values.empty() ? "" : ", ") + row[0].AsString();
    out.push_back(r.table + "." + r.column + (r.setting ? " (setting " + std::to_string(r.setting) + ")" : "") +
                  " names " + std::to_string(q.rows.size()) + " missing " + r.master + " (" + values + ")");
  }
  return out;
}

}  // namespace books
