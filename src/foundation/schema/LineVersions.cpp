/*
 * Lists the document line tables whose writes are tracked, builds their PostgreSQL triggers and
 * checks that a database has them in their current form. The table list and the event list drive
 * both the building and the check, so a table or event added to either reaches both.
 */
#include "foundation/schema/LineVersions.h"

#include <iterator>

#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"

namespace schema {
namespace {

// One trigger per event: a trigger with transition tables serves one event only.
struct TEvent {
  const char* suffix;
  const char* event;
  const char* tables;
};
// PostgreSQL offers only new rows to an insert trigger and only old rows to a delete trigger; an
// update has both.
constexpr TEvent kEvents[] = {
    {"_versions_ins", "INSERT", "NEW TABLE AS new_rows"},
    {"_versions_upd", "UPDATE", "OLD TABLE AS old_rows NEW TABLE AS new_rows"},
    {"_versions_del", "DELETE", "OLD TABLE AS old_rows"},
};

// What only the current trigger function says: a document this transaction already named
// is left alone (an older one wrote its row again at every statement).
constexpr const char* kCurrentNoteMark = "%w.Writer = me)%";

}  // namespace

const std::vector<std::string>& LineVersionTables() {
  static const std::vector<std::string> tables = {"Trans_b", "Trans_pos_b"};
  return tables;
}

bool HasLineVersions(std::string_view table) {
  // Letter case is ignored on both sides, so TRANS_B matches Trans_b.
  for (const std::string& t : LineVersionTables())
    if (db::AsciiLower(t) == db::AsciiLower(table)) return true;
  return false;
}

std::vector<std::string> LineVersionTriggerStatements(db::Kind kind) {
  std::vector<std::string> out;
  if (kind != db::Kind::Postgres) return out;
  for (const std::string& t : LineVersionTables()) {
    for (const TEvent& e : kEvents) {
      const std::string name = t + e.suffix;
      // Trigger names belong to their table in PostgreSQL, so the drop names the table as well;
      // dropping first lets the list be run again.
      out.push_back("DROP TRIGGER IF EXISTS " + name + " ON " + t);
      out.push_back("CREATE TRIGGER " + name + " AFTER " + e.event + " ON " + t + " REFERENCING " + e.tables +
                    " FOR EACH STATEMENT EXECUTE FUNCTION line_versions_note()");
    }
  }
  return out;
}

bool LineVersionsCurrent(db::Connection& conn) {
  if (conn.kind() != db::Kind::Postgres) {
    const auto r = conn.query("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = ?",
                              {db::AsciiLower(kLineVersionsTable)});
    return r.ok && r.scalar().AsInteger() == 1;
  }
  // Two tables with three events each make six names, such as trans_b_versions_ins, in lower case
  // as the catalogue keeps unquoted names.
  std::string names;
  for (const std::string& t : LineVersionTables())
    for (const TEvent& e : kEvents) names += std::string(names.empty() ? "" : ", ") + "'" + db::AsciiLower(t + e.suffix) + "'";
  const auto r = conn.query(
      "SELECT (SELECT COUNT(*) FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid JOIN pg_namespace n "
      "ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND g.tgname IN (" + names + ")), "
      "(SELECT COUNT(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
      "WHERE n.nspname = current_schema() AND p.proname = 'line_versions_note' AND p.prosrc LIKE ?), "
      "to_regclass('line_versions') IS NOT NULL",
      {kCurrentNoteMark});
  // A missing trigger, an older function body, an absent table or a failed query each give false.
  return r.ok && !r.rows.empty() &&
         static_cast<std::size_t>(r.rows[0][0].AsInteger()) == LineVersionTables().size() * std::size(kEvents) &&
         r.rows[0][1].AsInteger() == 1 && r.rows[0][2].AsBoolean();
}

}  // namespace schema
