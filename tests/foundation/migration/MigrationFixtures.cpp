/*
 * Makes SQLite source files in a known state, fills or damages them, and turns tables into sorted
 * texts that compare across engines. A test creates a file first, then adds rows through an open
 * connection or by path, and damages it last, with no connection left open. To compare two
 * databases, the lower-case column list from SharedColumns is handed to RowsOf, once for each side
 * with the same type source. Creation, filling and direct SQL throw on failure, while the reading
 * and damaging helpers report through the test framework.
 */
#include "foundation/migration/MigrationFixtures.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/FormatFunctions.h"

namespace migrationtest {
namespace {

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char can hold.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Reads the number after the first bracket: "VARCHAR(30)" gives 30. A type without brackets gives
// 0, which the caller treats as no limit.
int DeclaredLength(const std::string& type) {
  const size_t open = type.find('(');
  return open == std::string::npos ? 0 : std::atoi(type.c_str() + open + 1);
}

}  // namespace

std::string NewKestrumFile(const std::string& dir, const std::string& name) {
  schema::TMMConnectionSettings s(dir);
  s.InitConn();
  s.EngineType = schema::etSQLite;
  s.DatabaseName = name;
  s.DataPath = dir;
  // The migrated-users tests verify this exact password after the move, so change both together.
  s.AdminUserPass = "old admin pw";
  const auto r = schema::CreateNewSqliteDatabase(s);
  // Throwing stops the test here, before it goes on with a file that was never made.
  if (!r.ok) throw std::runtime_error(r.english);
  return s.DatabaseFile();
}

// Goes through the tables the connection reports and binds a value for every column, so nothing is
// left to a default. The single commit comes after the last table.
void FillEveryTable(db::Connection& c) {
  for (const std::string& table : c.tables()) {
    const auto cols = c.columns(table);
    for (int row = 1; row <= 3; ++row) {
      std::string names, marks;
      db::Params params;
      for (size_t i = 0; i < cols.size(); ++i) {
        const auto& col = cols[i];
        names += (i ? ", " : "") + col.name;
        marks += i ? ", ?" : "?";
        // Row 2, column index 5 gives 7205. Rows differ by 100, so no column repeats a number.
        const long long n = 7000 + row * 100 + static_cast<long long>(i);
        switch (db::typeFamily(col.declaredType)) {
          case db::TypeFamily::Integer:
          case db::TypeFamily::Boolean:
            params.emplace_back(n);
            break;
          case db::TypeFamily::Float:
          case db::TypeFamily::Numeric:
            // A quarter is exact in binary, so 7205.25 survives the trip and reads as "7205.2500"
            // in RowsOf.
            params.emplace_back(static_cast<double>(n) + 0.25);
            break;
          case db::TypeFamily::Blob:
            params.emplace_back(db::Blob{1, 2, static_cast<uint8_t>(row), static_cast<uint8_t>(i)});
            break;
          default: {
            std::string text = "ع";  // an Arabic letter and a unique number
            text += std::to_string(n);
            const int max = DeclaredLength(col.declaredType);
            // The Arabic letter takes two bytes in UTF-8, so the size less one is the length in
            // characters: the letter with 7205 is 6 bytes but 5 characters. If that is too long
            // the letter goes and the digits are cut from the right; a limit of 2 still leaves 71,
            // 72 and 73 for the three rows.
            if (max > 0 && static_cast<int>(text.size()) - 1 > max) text = std::to_string(n).substr(0, max);
            params.emplace_back(std::move(text));
          }
        }
      }
      const auto r = c.exec("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", params);
      if (!r.ok) throw std::runtime_error(table + ": " + r.error);
    }
  }
  if (!c.commit()) throw std::runtime_error(c.lastError());
}

// Names are compared in lower case because the engines may report them in different case. The
// result follows the order of a's columns.
std::vector<std::string> SharedColumns(db::Connection& a, db::Connection& b, const std::string& table) {
  std::vector<std::string> out;
  const auto bc = b.columns(table);
  for (const auto& col : a.columns(table)) {
    const std::string n = Lower(col.name);
    if (std::any_of(bc.begin(), bc.end(), [&](const db::ColumnInfo& x) { return Lower(x.name) == n; }))
      out.push_back(n);
  }
  return out;
}

// Families come from familyOf and not from c, so that both sides of a comparison are written by
// the same rules even where their declared types differ.
std::vector<std::string> RowsOf(db::Connection& c, const std::string& table, db::Connection& familyOf,
                                const std::vector<std::string>& columns) {
  std::vector<db::TypeFamily> families;
  const auto fc = familyOf.columns(table);
  std::string select;
  for (const auto& name : columns) {
    db::TypeFamily f = db::TypeFamily::Text;
    for (const auto& x : fc)
      if (Lower(x.name) == name) f = db::typeFamily(x.declaredType);
    families.push_back(f);
    select += (select.empty() ? "" : ", ") + name;
  }
  std::vector<std::string> rows;
  // With no columns the SELECT would not be valid SQL.
  if (columns.empty()) return rows;
  const auto r = c.query("SELECT " + select + " FROM " + table);
  EXPECT_TRUE(r.ok) << table << ": " << r.error;
  for (const auto& row : r.rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      const db::Value& v = row[i];
      std::string text;
      // Nulls get their own mark so that they cannot be taken for an empty text or a zero.
      if (v.isNull()) {
        text = "<null>";
      } else if (families[i] == db::TypeFamily::Float || families[i] == db::TypeFamily::Numeric) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", v.AsFloat());
        text = buf;
      } else if (families[i] == db::TypeFamily::Integer) {
        text = std::to_string(v.AsInteger());
      } else if (v.type() == db::ValueType::Blob) {
        for (uint8_t b : v.AsBlob()) text += std::to_string(b) + ".";
      } else {
        text = v.AsString();
      }
      line += text + "|";
    }
    rows.push_back(line);
  }
  // The query has no ORDER BY, so the order is settled here and not by the engine.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The text may hold several statements separated by semicolons; SQLite runs them in turn and stops
// at the first that fails. The message is copied before it is freed, and the handle is closed
// before the throw.
void SqliteExec(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("open " + file);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  std::string text = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error(text + "\n" + sql);
}

void AddItems(const std::string& file, int count) {
  // The unit comes first because the items refer to it, and OR IGNORE keeps a unit 1 that is
  // already there. The recursive query counts from 1 to count, so 3 gives M1, M2 and M3.
  SqliteExec(file, "INSERT OR IGNORE INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box');"
                   "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                   "SELECT i + 1 FROM n WHERE i < " + std::to_string(count) + ") SELECT 'M' || i, 'صنف ' || i, "
                   "'Item ' || i, 1 FROM n");
}

// Looks up where the table's b-tree starts and overwrites the head of that page in the file,
// behind SQLite's back. The rest of the file stays readable, so the failure comes when this table
// is read.
void CorruptTable(const std::string& file, const std::string& table) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  // Leaving WAL mode writes pending pages into the main file and removes the log; otherwise a page
  // in the log could hide the damage.
  sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  long long page = 0, pageSize = 0;
  sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st) == SQLITE_ROW) page = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr);
  if (sqlite3_step(st) == SQLITE_ROW) pageSize = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  // Page 0 means the table was not found. Page 1 holds the file header and the schema table, and
  // damage there would spoil the whole database.
  ASSERT_GT(page, 1);
  ASSERT_GT(pageSize, 0);
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  // Pages count from 1, so page 5 of a file with 4096-byte pages starts at 16384.
  f.seekp((page - 1) * pageSize);
  const char junk[16] = {0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f};
  f.write(junk, sizeof junk);
}

}  // namespace migrationtest
