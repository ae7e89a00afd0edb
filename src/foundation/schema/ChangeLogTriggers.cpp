/*
 * Builds the SQL that creates the change-log triggers for either engine from one table of
 * descriptions. ChangeLogTriggerStatements passes each description to the engine's builder, which
 * answers drop and create statements in the order they must run. Two levels of SQL are in play:
 * the C++ code writes a trigger, and the trigger holds an expression that writes the logged
 * statement when a row changes. The helpers therefore return SQL expressions with their own quotes
 * and || operators, not finished statements. Both engines must log the same columns and the same
 * stamp format, so a change to one builder usually needs its twin in the other.
 */
#include "foundation/schema/ChangeLogTriggers.h"

#include <cctype>
#include <functional>

#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"

namespace schema {
namespace {

std::string Join(const std::vector<std::string>& v, const char* sep) {
  std::string r;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) r += sep;
    r += v[i];
  }
  return r;
}

using db::SameName;

// The expression that writes a row's logged INSERT statement; literal(column) writes one
// value of the row as SQL text.
std::string InsertStatement(const ChangeLogTable& t, const std::function<std::string(const std::string&)>& literal) {
  // For LUnit on SQLite the result is 'INSERT INTO LUnit (Item_id, Name_e, Name_a) VALUES (' ||
  // quote(NEW.Item_id) || ', ' || quote(NEW.Name_e) || ', ' || quote(NEW.Name_a) || ')'. Names and
  // values are filled in step, so both lists keep the same order.
  std::vector<std::string> names, values;
  for (const auto& c : t.insertCols) {
    // "User_Id=-1" splits into the name User_Id and the expression '-1'. Those quotes belong to
    // the trigger's expression, so the logged statement holds a bare -1; a text constant would
    // need quotes of its own.
    const size_t eq = c.find('=');
    if (eq != std::string::npos) {
      names.push_back(c.substr(0, eq));
      values.push_back("'" + c.substr(eq + 1) + "'");
    } else {
      names.push_back(c);
      values.push_back(literal(c));
    }
  }
  return "'INSERT INTO " + std::string(t.table) + " (" + Join(names, ", ") + ") VALUES (' || " +
         Join(values, " || ', ' || ") + " || ')'";
}

// --- SQLite: the statement text is built in the trigger body with quote(), which writes
// text quoted with inner quotes doubled, numbers exactly and null as NULL.

const char* kSqliteDate = "CAST(strftime('%Y%m%d', 'now', 'localtime') AS INTEGER)";
// Hour and minute, then the seconds in milliseconds as five digits: 14:05:09.250 gives 1405 *
// 100000 + 9250 = 140509250. The PostgreSQL stamp must come to the same number.
const char* kSqliteTime =
    "(CAST(strftime('%H%M', 'now', 'localtime') AS INTEGER) * 100000 + "
    "CAST(strftime('%f', 'now', 'localtime') * 1000 AS INTEGER))";

// Each turn closes the literal, appends the quoted key and opens a new literal; the last quote
// closes the one left open. Keys Item_id and Unit_id with row OLD give ' WHERE Item_id = ' ||
// quote(OLD.Item_id) || ' AND Unit_id = ' || quote(OLD.Unit_id) || ''.
std::string SqliteWhere(const ChangeLogTable& t, const char* row) {
  std::string r = "' WHERE ";
  for (size_t i = 0; i < t.keys.size(); ++i) {
    if (i) r += " AND ";
    r += t.keys[i] + " = ' || quote(" + row + "." + t.keys[i] + ") || '";
  }
  return r + "'";
}

// The row name matters for the stock log only, which stores the row's Store_id. A delete has to
// pass OLD, as SQLite has no NEW row there. The closing semicolon is part of the trigger body's
// syntax before END.
std::string SqliteLogInsert(const ChangeLogTable& t, const std::string& statementExpr, const char* row) {
  if (t.stockLog)
    return std::string("INSERT INTO Items_Stock_Log (Store_Id, Ch_date, Ch_Time, SQL_Batch) VALUES (") + row +
           ".Store_id, " + kSqliteDate + ", " + kSqliteTime + ", " + statementExpr + ");";
  return std::string("INSERT INTO Items_Log (Ch_Date, Ch_Time, SQL_Batch) VALUES (") + kSqliteDate + ", " +
         kSqliteTime + ", " + statementExpr + ");";
}

// Answers six statements, a drop before each create, so running them again replaces the triggers
// instead of failing on an existing name.
std::vector<std::string> SqliteTriggers(const ChangeLogTable& t) {
  std::vector<std::string> out;
  // Delete.
  {
    const std::string expr = "'DELETE FROM " + std::string(t.table) + "' || " + SqliteWhere(t, "OLD");
    out.push_back(std::string("DROP TRIGGER IF EXISTS ") + t.deleteTrigger);
    out.push_back(std::string("CREATE TRIGGER ") + t.deleteTrigger + " AFTER DELETE ON " + t.table +
                  " FOR EACH ROW BEGIN " + SqliteLogInsert(t, expr, "OLD") + " END");
  }
  // Insert.
  {
    const std::string expr = InsertStatement(t, [](const std::string& c) { return "quote(NEW." + c + ")"; });
    out.push_back(std::string("DROP TRIGGER IF EXISTS ") + t.insertTrigger);
    out.push_back(std::string("CREATE TRIGGER ") + t.insertTrigger + " AFTER INSERT ON " + t.table +
                  " FOR EACH ROW BEGIN " + SqliteLogInsert(t, expr, "NEW") + " END");
  }
  // Update.
  {
    // The literal opened here stays open through the loop, which closes and reopens it around each
    // value; the quote added after the loop ends it. The key cases and the WHERE part are then
    // joined on as separate expressions.
    std::string expr = "'UPDATE " + std::string(t.table) + " SET ";
    for (size_t i = 0; i < t.updateCols.size(); ++i) {
      if (i) expr += ", ";
      expr += t.updateCols[i] + " = ' || quote(NEW." + t.updateCols[i] + ") || '";
    }
    expr += "'";
    for (const auto& k : t.keys) {
      bool alreadySet = false;
      // A key that is also an update column, such as BarCode of Items_Barcode, is in the SET list
      // already; adding it again would assign the column twice.
      for (const auto& u : t.updateCols) alreadySet = alreadySet || SameName(u, k);
      if (alreadySet) continue;
      // The key is set only when it changed, which is decided as the trigger runs. IS NOT compares
      // nulls as values, where <> would give null and miss a change to or from null.
      expr += " || CASE WHEN NEW." + k + " IS NOT OLD." + k + " THEN ', " + k + " = ' || quote(NEW." + k +
              ") ELSE '' END";
    }
    // The other database still holds the row under its old key, so the search uses OLD even when
    // the statement sets a new one.
    expr += " || " + SqliteWhere(t, "OLD");
    out.push_back(std::string("DROP TRIGGER IF EXISTS ") + t.updateTrigger);
    out.push_back(std::string("CREATE TRIGGER ") + t.updateTrigger + " AFTER UPDATE ON " + t.table +
                  " FOR EACH ROW BEGIN " + SqliteLogInsert(t, expr, "NEW") + " END");
  }
  return out;
}

// --- PostgreSQL: one trigger function per trigger, its statement written out for the
// table. Inserts and deletes are logged once per statement, from the statement's rows
// (transition tables), so a bulk write logs its rows in one set-based insert; an update
// pairs each row's old and new values, so it stays a row trigger. change_log_literal
// (in the PostgreSQL script, one per column type) writes a value as a literal the way
// SQLite's quote() does.

std::string PgLiteral(const std::string& row, const std::string& column) {
  return "change_log_literal(" + row + "." + column + ")";
}

// The log insert taking each row of `from` (a transition table or a one-row VALUES list
// named r); `statement` builds the logged statement from r's columns.
std::string PgLogInsert(const ChangeLogTable& t, const std::string& statement, const std::string& from) {
  // Gives the same stamp as the SQLite expressions: 14:05:09.250 becomes 140000000 + 500000 + 9250
  // = 140509250. Date and time both come from s.ts, so midnight cannot fall between them.
  const std::string stamp =
      "to_char(s.ts, 'YYYYMMDD')::integer, "
      "(extract(hour FROM s.ts) * 10000000 + extract(minute FROM s.ts) * 100000 "
      "+ floor(extract(second FROM s.ts) * 1000))::integer";
  // The text runs on into SELECT, so the store, the stamp and the statement must follow in the
  // order of the column list.
  const std::string target = t.stockLog ? "Items_Stock_Log (Store_Id, Ch_date, Ch_Time, SQL_Batch) SELECT r.Store_id, "
                                        : "Items_Log (Ch_Date, Ch_Time, SQL_Batch) SELECT ";
  return "INSERT INTO " + target + stamp + ", " + statement + " FROM " + from +
         ", (SELECT clock_timestamp()::timestamp AS ts) s";
}

std::string PgWhere(const ChangeLogTable& t, const std::string& row) {
  std::string r = "' WHERE ";
  for (size_t i = 0; i < t.keys.size(); ++i) {
    if (i) r += " AND ";
    r += t.keys[i] + " = ' || " + PgLiteral(row, t.keys[i]) + " || '";
  }
  return r + "'";
}

// The body comes without its last semicolon, which is added here. It must not contain $$, which
// would end the quoting early. PostgreSQL ignores the result of an AFTER trigger, so NULL does not
// cancel the change.
std::string PgFunction(const std::string& name, const std::string& body) {
  return "CREATE OR REPLACE FUNCTION " + name + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN " + body +
         "; RETURN NULL; END $$";
}

// Answers nine statements, three per trigger. The function comes first because CREATE TRIGGER
// needs it to exist; replacing it in place also works while the old trigger still uses it.
std::vector<std::string> PgTriggers(const ChangeLogTable& t) {
  std::vector<std::string> out;
  const std::string table = t.table;
  // Delete: one log row per deleted row, from the statement's old rows.
  {
    const std::string fn = std::string(t.deleteTrigger) + "_fn";
    // The log insert selects from old_rows, so a delete that matched no row still fires the
    // trigger but logs nothing. The name old_rows must match the REFERENCING clause below.
    out.push_back(PgFunction(fn, PgLogInsert(t, "'DELETE FROM " + table + "' || " + PgWhere(t, "r"), "old_rows r")));
    out.push_back("DROP TRIGGER IF EXISTS " + std::string(t.deleteTrigger) + " ON " + table);
    out.push_back("CREATE TRIGGER " + std::string(t.deleteTrigger) + " AFTER DELETE ON " + table +
                  " REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION " + fn + "()");
  }
  // Insert: likewise from the new rows.
  {
    const std::string statement = InsertStatement(t, [](const std::string& c) { return PgLiteral("r", c); });
    const std::string fn = std::string(t.insertTrigger) + "_fn";
    out.push_back(PgFunction(fn, PgLogInsert(t, statement, "new_rows r")));
    out.push_back("DROP TRIGGER IF EXISTS " + std::string(t.insertTrigger) + " ON " + table);
    out.push_back("CREATE TRIGGER " + std::string(t.insertTrigger) + " AFTER INSERT ON " + table +
                  " REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION " + fn + "()");
  }
  // Update: the row's new values, the changed keys too, found by its old keys.
  {
    // Built as in SqliteTriggers, with the values read straight from NEW and OLD, which a row
    // trigger has.
    std::string statement = "'UPDATE " + table + " SET ";
    for (size_t i = 0; i < t.updateCols.size(); ++i) {
      if (i) statement += ", ";
      statement += t.updateCols[i] + " = ' || " + PgLiteral("NEW", t.updateCols[i]) + " || '";
    }
    statement += "'";
    for (const auto& k : t.keys) {
      bool alreadySet = false;
      for (const auto& u : t.updateCols) alreadySet = alreadySet || SameName(u, k);
      if (alreadySet) continue;
      // IS DISTINCT FROM is the PostgreSQL form of the null-aware comparison that SQLite writes as
      // IS NOT.
      statement += " || CASE WHEN NEW." + k + " IS DISTINCT FROM OLD." + k + " THEN ', " + k + " = ' || " +
                   PgLiteral("NEW", k) + " ELSE '' END";
    }
    statement += " || " + PgWhere(t, "OLD");
    const std::string fn = std::string(t.updateTrigger) + "_fn";
    // PgLogInsert reads from a source named r, so the new row is wrapped as a one-row select. Only
    // the stock log takes a column from it, r.Store_id; the statement itself uses NEW and OLD.
    out.push_back(PgFunction(fn, PgLogInsert(t, statement, "(SELECT NEW.*) r")));
    out.push_back("DROP TRIGGER IF EXISTS " + std::string(t.updateTrigger) + " ON " + table);
    out.push_back("CREATE TRIGGER " + std::string(t.updateTrigger) + " AFTER UPDATE ON " + table +
                  " FOR EACH ROW EXECUTE FUNCTION " + fn + "()");
  }
  return out;
}

}  // namespace

const std::vector<ChangeLogTable>& ChangeLogTables() {
  // Each entry follows the field order of ChangeLogTable: table, delete, insert and update
  // trigger, keys, insert columns, update columns, log choice. The uneven trigger names matter:
  // the drop goes by name, so after a rename a database would keep the old trigger beside the new
  // one and log each change twice.
  static const std::vector<ChangeLogTable> tables = {
      {"LUnit", "LUnit_Delete_log", "LUnit_inserted_Log", "LUnit__update_log",
       {"Item_id"}, {"Item_id", "Name_e", "Name_a"}, {"Name_e", "Name_a"}, false},
      // Items copied to another database are stamped as made by user -1.
      {"Items", "Items_Delete_log", "Items_inserted_Log", "Items_update_Log",
       {"Item_id"},
       {"Item_id", "Name_a", "Name_e", "Group_id", "Unit_id", "Use_date", "Is_asm", "Can_buy", "Can_sell",
        "Country_Of_Origin_id", "User_Id=-1"},
       {"Name_a", "Name_e", "Group_id", "Unit_id", "Use_date", "Is_asm", "Can_buy", "Can_sell",
        "Country_Of_Origin_id"},
       false},
      {"IGroups", "IGroup_Delete_log", "IGroup_inserted_Log", "IGroup_update_Log",
       {"Group_id"}, {"Group_id", "Group_name", "Group_name_e", "Parent_id"},
       {"Group_name", "Group_name_e", "Parent_id"}, false},
      {"Items_alter", "Items_alter_Delete_log", "Items_alter__inserted_Log", "Items_alter__log_update",
       {"Item_id", "Alter_id"}, {"Item_id", "Alter_id", "Remarks"}, {"Remarks"}, false},
      {"Items_asm", "Items_asm_Delete_log", "Items_asm__inserted_Log", "Items_asm__log_update",
       {"Item_id", "Asm_id"}, {"Item_id", "Asm_id", "Qty"}, {"Qty"}, false},
      {"Items_Barcode", "Items_Barcode_Delete_log", "Items_Barcode__inserted_Log", "Items_Barcode__log_update",
       {"Item_ID", "BarCode"}, {"Item_ID", "BarCode"}, {"BarCode"}, false},
      {"Items_prices", "Items_prices_Delete_log", "Items_prices__inserted_Log", "Items_prices__log_update",
       {"Item_id", "Unit_id", "Batch_ID", "Exp_Date"},
       {"Item_id", "Unit_id", "Batch_ID", "Exp_Date", "Purch_Price", "Sales_Price"},
       {"Purch_Price", "Sales_Price"}, false},
      {"Items_stock", "Items_stock_Delete_log", "Items_stock__inserted_Log", "Items_stock__log_update",
       {"Item_id", "Store_id", "Batch_id", "Exp_date"},
       {"Item_id", "Store_id", "Batch_id", "Exp_date", "Qty_in", "Qty_out", "Qty_book"},
       {"Qty_in", "Qty_out", "Qty_book"}, true},
      {"Items_units", "Items_units_Delete_log", "Items_units__inserted_Log", "Items_units__log_update",
       {"Item_id", "Unit_id"}, {"Item_id", "Unit_id", "Qty", "Cost", "Price"}, {"Qty", "Cost", "Price"}, false},
  };
  return tables;
}

std::vector<std::string> ChangeLogTriggerStatements(db::Kind kind) {
  std::vector<std::string> out;
  for (const auto& t : ChangeLogTables()) {
    // Over the nine tables this makes 54 statements for SQLite, or 81 for PostgreSQL with its
    // functions. They must run in this order.
    auto part = kind == db::Kind::Postgres ? PgTriggers(t) : SqliteTriggers(t);
    for (auto& s : part) out.push_back(std::move(s));
  }
  return out;
}

std::vector<std::string> ChangeLogOrderIndexes() {
  std::vector<std::string> out;
  for (const char* log : {"Items_Log", "Items_Stock_Log"}) {
    const std::string t = log;
    out.push_back("CREATE INDEX IF NOT EXISTS " + t + "_Seq ON " + t + " (Seq_Id)");
    // A partial index: it holds only rows whose Seq_Id is null, so it stays small as changes get
    // numbered, and gives them in P_Id order.
    out.push_back("CREATE INDEX IF NOT EXISTS " + t + "_Unnumbered ON " + t + " (P_Id) WHERE Seq_Id IS NULL");
  }
  return out;
}

bool ChangeLogTriggersCurrent(db::Connection& conn) {
  if (conn.kind() != db::Kind::Postgres) return true;
  // The first count finds functions that still pass values through to_jsonb and must be 0; the
  // second finds the change_log_literal overload with the listed argument type and must be 1. A
  // failed query also answers false, so the triggers count as out of date.
  const auto r = conn.query(
      "SELECT (SELECT COUNT(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
      "WHERE n.nspname = current_schema() AND p.prosrc LIKE '%change_log_literal(to_jsonb(%'), "
      "(SELECT COUNT(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
      "WHERE n.nspname = current_schema() AND p.proname = 'change_log_literal' AND "
      "p.proargtypes = '25'::oidvector)");
  return r.ok && !r.rows.empty() && r.rows[0][0].AsInteger() == 0 && r.rows[0][1].AsInteger() == 1;
}

}  // namespace schema
