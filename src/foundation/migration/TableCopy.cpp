/*
 * Copies a database table by table: CopyTables pairs tables and columns by name regardless of
 * ASCII case, empties the target table, then passes the source rows from SourceWindows through
 * ConvertForColumn to RowWriter. A refused value costs only its column, while a failed read or
 * write ends the whole copy through StepFailed, with the earlier tables already written. Counts
 * gather in the caller's stats. ResetIdentityColumns looks at the highest keys present, so it
 * belongs after the copy.
 */
#include "foundation/migration/TableCopy.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "foundation/migration/RowWriter.h"
#include "foundation/migration/SourceWindows.h"
#include "foundation/migration/StepFailure.h"
#include "foundation/migration/ValueConversion.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"

namespace migration {
namespace {

// The form a value takes in a log line: a blob shows only its size, a number is left bare, and a
// text is quoted and cut after 60 bytes.
std::string Shown(const db::Value& v) {
  if (v.isNull()) return "null";
  if (v.type() == db::ValueType::Blob) return "<" + std::to_string(v.AsBlob().size()) + " bytes>";
  std::string s = v.AsString();
  if (v.isNumber()) return s;
  if (s.size() > 60) s = s.substr(0, 60) + "...";
  return "'" + s + "'";
}

schema::Outcome ReadFailed(const std::string& table, const std::string& error, const LogFn& log) {
  return StepFailed("تعذرت قراءة الجدول " + table + " من قاعدة البيانات المصدر.",
                    "The table " + table + " of the source database cannot be read.", error, log);
}

// Rows copied between two reports of progress (the bar itself is sent a few times a second).
constexpr int64_t kProgressRows = 1000;

// A column copied from the source: where it is read and what the target needs.
struct CopiedColumn {
  std::string sourceName;
  TargetColumn target;
  bool key = false;
};

}  // namespace

schema::Outcome CopyTables(db::Connection& source, db::Connection& target, const LogFn& log, CopyStats& stats,
                           const ProgressFn& progress) {
  auto say = [&](const std::string& line) {
    if (log) log(line);
  };
  // A database of this program always has tables: none read is a read that failed, never
  // a copy with nothing to do.
  std::map<std::string, std::string> sourceTables;  // lower-case name -> source spelling
  // emplace keeps the first entry, so of two source names that differ only in case the first
  // listed is the one copied.
  for (const auto& t : source.tables()) sourceTables.emplace(db::AsciiLower(t), t);
  if (sourceTables.empty())
    return StepFailed("تعذرت قراءة جداول قاعدة البيانات المصدر.", "The tables of the source database cannot be read.",
                      source.lastError(), log);
  const bool postgres = target.kind() == db::Kind::Postgres;
  const db::Dialect& td = target.dialect();

  const std::vector<std::string> tables = target.tables();
  if (tables.empty())
    return StepFailed("تعذرت قراءة جداول قاعدة البيانات الجديدة.", "The tables of the new database cannot be read.",
                      target.lastError(), log);
  int tableNo = 0;
  for (const std::string& table : tables) {
    ++tableNo;
    if (progress) progress(table, tableNo, static_cast<int>(tables.size()), 0);
    const auto found = sourceTables.find(db::AsciiLower(table));
    if (found == sourceTables.end()) {
      ++stats.tablesSkipped;
      say("Table " + table + " skipped: the source database has no such table");
      continue;
    }
    const std::string& sourceTable = found->second;
    const auto sourceColumns = source.columns(sourceTable);
    if (sourceColumns.empty()) {
      say("Filling table " + table + " Failled");
      return ReadFailed(table, source.lastError(), log);
    }
    // Holds pointers into sourceColumns, which must stay unchanged while this map is in use.
    std::map<std::string, const db::ColumnInfo*> bySource;
    for (const auto& c : sourceColumns) bySource.emplace(db::AsciiLower(c.name), &c);

    const auto targetColumns = target.columns(table);
    if (targetColumns.empty()) {
      say("Filling table " + table + " Failled");
      return StepFailed("تعذرت قراءة أعمدة الجدول " + table + " في قاعدة البيانات الجديدة.",
                        "The columns of table " + table + " of the new database cannot be read.", target.lastError(),
                        log);
    }
    std::vector<CopiedColumn> cols;
    for (const auto& tc : targetColumns) {
      const auto s = bySource.find(db::AsciiLower(tc.name));
      if (s == bySource.end()) continue;  // keeps its default
      cols.push_back({s->second->name, DescribeColumn(tc, postgres), tc.primaryKey});
      // Taking out each matched column leaves in the map just those the target lacks, which the
      // next loop counts and logs.
      bySource.erase(s);
    }
    for (const auto& [name, info] : bySource) {
      ++stats.columnsSkipped;
      say("Table " + table + ": column " + info->name + " skipped: the new database has no such column");
    }

    // Done only after both column lists were read, so a failure there leaves this table's rows in
    // place.
    const auto cleared = target.exec("DELETE FROM " + td.identifier(table));
    if (!cleared.ok) {
      say("Filling table " + table + " Failled");
      return StepFailed("تعذر تفريغ الجدول " + table + " في قاعدة البيانات الجديدة.",
                        "The table " + table + " of the new database cannot be emptied.", cleared.error, log);
    }
    say("Start Filling table " + table);
    // With no column in common there is nothing to read: the table stays emptied and still counts
    // as copied.
    if (cols.empty()) {
      say("Filling table " + table + " Completed");
      ++stats.tablesCopied;
      continue;
    }

    std::vector<std::string> names;
    for (const auto& c : cols) names.push_back(c.sourceName);
    SourceWindows reader(source, sourceTable, names);
    // The reader puts its own key values in front of the columns asked for. With a key of two
    // columns lead is 2, and cols[0] is found in row[2].
    const size_t lead = reader.keyColumns();
    std::vector<std::string> targetNames;
    for (const auto& c : cols) targetNames.push_back(c.target.name);
    RowWriter writer(target, table, std::move(targetNames), stats, log);

    int64_t rowNo = 0;
    db::QueryResult window;
    // The loop ends on an empty window, which Next gives once the table is read. An empty table
    // therefore passes through once and writes nothing.
    do {
      if (!reader.Next(window)) {
        say("Filling table " + table + " Failled");
        return ReadFailed(table, window.error, log);
      }
      for (const auto& row : window.rows) {
        ++rowNo;
        if (progress && rowNo % kProgressRows == 0) progress(table, tableNo, static_cast<int>(tables.size()), rowNo);
        // Names a row for the log by its number and the target's key columns, such as "row 12,
        // id=7". The values are the source's, before conversion, so a key that is itself refused
        // can still be seen.
        auto where = [&] {
          std::string w = "row " + std::to_string(rowNo);
          for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].key) w += ", " + cols[i].target.name + "=" + Shown(row[lead + i]);
          return w;
        };
        std::vector<size_t> used;
        db::Params params;
        for (size_t i = 0; i < cols.size(); ++i) {
          const CopiedColumn& c = cols[i];
          Converted v = ConvertForColumn(row[lead + i], c.target);
          if (!v.ok) {
            ++stats.valuesSkipped;
            say("Table " + table + " (" + where() + "): value " + Shown(row[lead + i]) + " of column " +
                c.target.name + " skipped: " + v.reason);
            continue;  // the column keeps its default
          }
          // A null where the new schema wants a value and has a default: the default.
          if (v.value.isNull() && c.target.notNull && c.target.hasDefault) continue;
          // used and params grow together: if the second of three columns is skipped, used is {0,
          // 2} and params holds two values. The indexes refer to targetNames, which was built in
          // the order of cols.
          used.push_back(i);
          params.push_back(std::move(v.value));
        }
        // The break leaves only the loop over this window; the loop around it stops when Ok is
        // false.
        if (!writer.Add(std::move(used), std::move(params), where())) break;
      }
    } while (!window.rows.empty() && writer.Ok());
    // Rows are written many to a statement, so the last ones may still be waiting here. Ok is
    // asked again afterwards because this write can fail too.
    if (writer.Ok()) writer.Flush();
    if (!writer.Ok()) {
      say("Filling table " + table + " Failled");
      return StepFailed("تعذرت الكتابة في الجدول " + table + " في قاعدة البيانات الجديدة.",
                        "The table " + table + " of the new database cannot be written.", writer.Error(), log);
    }
    if (progress) progress(table, tableNo, static_cast<int>(tables.size()), rowNo);
    ++stats.tablesCopied;
    say("Filling table " + table + " Completed");
  }
  return schema::Outcome::Success();
}

schema::Outcome ResetIdentityColumns(db::Connection& target, const LogFn& log) {
  if (target.kind() != db::Kind::Postgres) return schema::Outcome::Success();
  const db::Dialect& d = target.dialect();
  for (const std::string& table : target.tables()) {
    for (const auto& c : target.columns(table)) {
      if (!c.autoIncrement) continue;
      const std::string col = d.identifier(c.name), tab = d.identifier(table);
      // The third argument of setval says whether the number was already used. With a highest key
      // of 41 it sets 41 and true, so the next is 42; an empty table gives 1 and false, so the
      // next is 1. GREATEST keeps the number at 1 or above, the lowest an ordinary sequence
      // accepts.
      const auto r = target.query("SELECT setval(pg_get_serial_sequence(?, ?), GREATEST(COALESCE(MAX(" + col +
                                      "), 0), 1), COALESCE(MAX(" + col + "), 0) > 0) FROM " + tab,
                                  {table, c.name});
      if (!r.ok)
        return StepFailed("تعذر ضبط الترقيم التلقائي للجدول " + table + ".",
                          "The numbering of table " + table + " cannot be set.", r.error, log);
    }
  }
  return schema::Outcome::Success();
}

}  // namespace migration
