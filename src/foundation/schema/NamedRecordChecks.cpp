#include "foundation/schema/NamedRecordChecks.h"

#include <map>
#include <set>

#include "foundation/schema/MasterReferences.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"
#include "platform/db/MissingRecord.h"

namespace schema {
namespace {

struct Column {
  std::string name, master, key;
  bool text = false;
};

struct Checked {
  std::string table;
  std::vector<Column> columns;
};

// The tables with naming columns (by lower-case name), each column once per master, in
// script order; masters without a single key column cannot be looked up and are left out.
std::map<std::string, Checked> CheckedTables() {
  std::map<std::string, Checked> out;
  for (const ColumnReference& r : ColumnReferences()) {
    if (r.kind != ReferenceKind::Names || r.setting != 0) continue;
    const std::optional<std::string> key = KeyColumnOf(r.master);
    if (!key) continue;
    Checked& t = out[db::AsciiLower(r.table)];
    t.table = r.table;
    bool known = false;
    for (const Column& c : t.columns)
      known = known || (db::AsciiLower(c.name) == db::AsciiLower(r.column) && db::AsciiLower(c.master) == db::AsciiLower(r.master));
    if (!known) t.columns.push_back({r.column, r.master, *key, r.text});
  }
  return out;
}

// The masters named, with their key columns (by lower-case name).
std::map<std::string, std::pair<std::string, std::string>> Masters() {
  std::map<std::string, std::pair<std::string, std::string>> out;
  for (const auto& [lower, t] : CheckedTables())
    for (const Column& c : t.columns) out[db::AsciiLower(c.master)] = {c.master, c.key};
  return out;
}

// The condition that `value` names a record.
std::string NamesSomething(const std::string& value, bool text) {
  if (text) return value + " IS NOT NULL AND TRIM(" + value + ") <> '' AND " + value + " <> '0'";
  return value + " IS NOT NULL AND " + value + " > 0";
}

std::string NoteOf(const std::string& master, const std::string& value) {
  return std::string("SELECT 1 FROM ") + kDeletedRecordsTable + " WHERE Master = '" + master +
         "' AND Record_id = CAST(" + value + " AS VARCHAR(35))";
}

std::string Refusal(const Column& c) {
  const TableTitle word = RecordWordOf(c.master);
  const db::MissingRecordWords s = db::DeletedRecordSentence({word.arabic, word.feminine, word.english});
  return db::MissingRecordRefusal(s.arabic, s.english);
}

// The naming columns of a table, each once (a column may name two masters).
std::string ColumnList(const std::vector<Column>& columns) {
  std::set<std::string> seen;
  std::string out;
  for (const Column& c : columns)
    if (seen.insert(db::AsciiLower(c.name)).second) out += (out.empty() ? "" : ", ") + c.name;
  return out;
}

std::string Lower(const std::string& s) { return db::AsciiLower(s); }

// The condition that a note of a deleted record of one of the masters the columns name
// exists at all: an indexed probe of the notes for each master (a list of masters, "IN
// (...)", would make SQLite build a table of it at every row).
std::string AnyNoteOf(const std::vector<Column>& columns) {
  std::set<std::string> seen;
  std::string out;
  for (const Column& c : columns)
    if (seen.insert(c.master).second)
      out += std::string(out.empty() ? "" : " OR ") + "EXISTS (SELECT 1 FROM " + kDeletedRecordsTable +
             " WHERE Master = '" + c.master + "')";
  return out;
}

// On SQLite a row trigger runs once per row written: it runs its lookups only when one of
// the masters its columns name has a note, and then looks a value up in the notes (few)
// before the master (many), so a bulk write pays a probe per row, not a lookup per column.
void SqliteChecks(const Checked& t, std::vector<std::string>& out) {
  for (const bool update : {false, true}) {
    std::string body;
    for (const Column& c : t.columns) {
      const std::string value = "NEW." + c.name;
      body += " SELECT RAISE(ABORT, '" + Refusal(c) + "') WHERE " + NamesSomething(value, c.text) +
              (update ? " AND " + value + " IS NOT OLD." + c.name : std::string()) + " AND EXISTS (" +
              NoteOf(c.master, value) + ") AND NOT EXISTS (SELECT 1 FROM " + c.master + " WHERE " + c.key + " = " +
              value + ");";
    }
    out.push_back("CREATE TRIGGER " + Lower(t.table) + (update ? "_names_upd" : "_names_ins") + " AFTER " +
                  (update ? "UPDATE OF " + ColumnList(t.columns) : std::string("INSERT")) + " ON " + t.table +
                  " FOR EACH ROW WHEN " + AnyNoteOf(t.columns) + " BEGIN" + body + " END");
  }
}

void PgChecks(const Checked& t, std::vector<std::string>& out) {
  std::string body;
  for (const Column& c : t.columns) {
    const std::string value = "NEW." + c.name;
    body += " IF " + NamesSomething(value, c.text) + " AND (TG_OP = 'INSERT' OR " + value + " IS DISTINCT FROM OLD." +
            c.name + ") THEN PERFORM 1 FROM " + c.master + " WHERE " + c.key + " = " + value +
            " FOR KEY SHARE; IF NOT FOUND AND EXISTS (" + NoteOf(c.master, value) +
            ") THEN RAISE EXCEPTION USING ERRCODE = 'foreign_key_violation', MESSAGE = '" + Refusal(c) +
            "'; END IF; END IF;";
  }
  const std::string function = Lower(t.table) + "_names_check";
  out.push_back("CREATE OR REPLACE FUNCTION " + function + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN" + body +
                " RETURN NULL; END $$");
  out.push_back("CREATE TRIGGER " + Lower(t.table) + "_names AFTER INSERT OR UPDATE OF " + ColumnList(t.columns) +
                " ON " + t.table + " FOR EACH ROW EXECUTE FUNCTION " + function + "()");
}

// A master's deletion notes its number; making a record of that number takes the note away.
void MasterNotes(db::Kind kind, const std::string& master, const std::string& key, std::vector<std::string>& out) {
  const std::string note = std::string("INSERT ") + (kind == db::Kind::Postgres ? "" : "OR IGNORE ") + "INTO " +
                           kDeletedRecordsTable + " (Master, Record_id) VALUES ('" + master + "', CAST(OLD." + key +
                           " AS VARCHAR(35)))" + (kind == db::Kind::Postgres ? " ON CONFLICT DO NOTHING" : "");
  const std::string unnote = std::string("DELETE FROM ") + kDeletedRecordsTable + " WHERE Master = '" + master +
                             "' AND Record_id = CAST(NEW." + key + " AS VARCHAR(35))";
  if (kind == db::Kind::Postgres) {
    const std::string function = Lower(master) + "_deleted_note";
    out.push_back("CREATE OR REPLACE FUNCTION " + function +
                  "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF TG_OP = 'DELETE' THEN " + note + "; ELSE " +
                  unnote + "; END IF; RETURN NULL; END $$");
    out.push_back("CREATE TRIGGER " + Lower(master) + "_deleted AFTER INSERT OR DELETE ON " + master +
                  " FOR EACH ROW EXECUTE FUNCTION " + function + "()");
    return;
  }
  out.push_back("CREATE TRIGGER " + Lower(master) + "_deleted AFTER DELETE ON " + master + " FOR EACH ROW BEGIN " +
                note + "; END");
  out.push_back("CREATE TRIGGER " + Lower(master) + "_made AFTER INSERT ON " + master + " FOR EACH ROW BEGIN " +
                unnote + "; END");
}

// Every trigger's name, with its table.
std::vector<std::pair<std::string, std::string>> TriggerNames(db::Kind kind) {
  std::vector<std::pair<std::string, std::string>> out;
  const bool pg = kind == db::Kind::Postgres;
  for (const auto& [lower, t] : CheckedTables()) {
    if (pg) {
      out.push_back({lower + "_names", t.table});
    } else {
      out.push_back({lower + "_names_ins", t.table});
      out.push_back({lower + "_names_upd", t.table});
    }
  }
  for (const auto& [lower, m] : Masters()) {
    out.push_back({lower + "_deleted", m.first});
    if (!pg) out.push_back({lower + "_made", m.first});
  }
  return out;
}

}  // namespace

std::vector<std::string> NamedRecordCheckDrops(db::Kind kind, const std::function<bool(const std::string&)>& exists) {
  std::vector<std::string> out;
  for (const auto& [name, table] : TriggerNames(kind)) {
    if (exists && !exists(table)) continue;
    out.push_back("DROP TRIGGER IF EXISTS " + name + (kind == db::Kind::Postgres ? " ON " + table : std::string()));
  }
  return out;
}

std::vector<std::string> NamedRecordCheckStatements(db::Kind kind) {
  std::vector<std::string> out = NamedRecordCheckDrops(kind);
  for (const auto& [lower, t] : CheckedTables()) {
    if (kind == db::Kind::Postgres)
      PgChecks(t, out);
    else
      SqliteChecks(t, out);
  }
  for (const auto& [lower, m] : Masters()) MasterNotes(kind, m.first, m.second, out);
  return out;
}

bool NamedRecordChecksCurrent(db::Connection& conn) {
  const std::vector<std::pair<std::string, std::string>> triggers = TriggerNames(conn.kind());
  std::string names;
  for (const auto& [name, table] : triggers) names += std::string(names.empty() ? "" : ", ") + "'" + name + "'";
  const bool pg = conn.kind() == db::Kind::Postgres;
  const auto r = conn.query(
      pg ? "SELECT (SELECT COUNT(*) FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid JOIN pg_namespace n ON "
           "n.oid = c.relnamespace WHERE n.nspname = current_schema() AND g.tgname IN (" + names + ")), "
           "CASE WHEN to_regclass('" + Lower(kDeletedRecordsTable) + "') IS NULL THEN 0 ELSE 1 END"
         : "SELECT (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND lower(name) IN (" + names + ") "
           "AND (lower(name) NOT LIKE '%\\_names\\_%' ESCAPE '\\' OR sql LIKE '%FOR EACH ROW WHEN EXISTS%')), "
           "(SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND lower(name) = '" + Lower(kDeletedRecordsTable) + "')");
  return r.ok && !r.rows.empty() && static_cast<std::size_t>(r.rows[0][0].AsInteger()) == triggers.size() &&
         r.rows[0][1].AsInteger() != 0;
}

}  // namespace schema
