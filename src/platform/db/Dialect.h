#pragma once
// The few places where SQLite and PostgreSQL need different SQL text. Everything else is
// written once in SQL both engines accept. Identifiers are written unquoted on both
// (PostgreSQL folds them to lower case; field lookup is case-insensitive).
#include <string>
#include <string_view>
#include <vector>

namespace db {

enum class Kind { Sqlite, Postgres };

class Dialect {
 public:
  explicit Dialect(Kind k) : kind_(k) {}
  Kind kind() const { return kind_; }

  // Flags are integers on both engines; compare with "<> 0" where an old row may hold -1.
  std::string_view truthValue() const { return "1"; }
  std::string_view falseValue() const { return "0"; }

  // Appended at the end of a SELECT: " LIMIT n".
  std::string limitClause(long long n) const;

  // Column definition of an integer key the database numbers by itself; read the new
  // key back with "INSERT ... RETURNING col", which both engines accept.
  std::string_view identityColumn() const;

  // Text concatenation of the given expressions ("a || b"; null in, null out).
  std::string concat(const std::vector<std::string>& parts) const;
  // 1-based substring.
  std::string substring(std::string_view expr, std::string_view start, std::string_view length) const;
  // Case-insensitive LIKE operator ("LIKE" on SQLite, "ILIKE" on PostgreSQL).
  std::string_view likeInsensitive() const;
  // Today as an integer yyyymmdd, and the current time as an integer hhmm, evaluated by
  // the database in its local time.
  std::string_view todayAsInteger() const;
  std::string_view nowAsHhmm() const;
  // Expression as text / as integer.
  std::string castText(std::string_view expr) const;
  std::string castInteger(std::string_view expr) const;

  // UPDATE with a join: "UPDATE target SET assignments FROM source WHERE condition".
  // In `assignments`, refer to target columns unqualified (both engines require it).
  std::string updateFrom(std::string_view target, std::string_view assignments,
                         std::string_view source, std::string_view condition) const;
  // "INSERT INTO t (cols) VALUES (?, ...) ON CONFLICT (keys) DO UPDATE SET c = excluded.c"
  // for every non-key column (DO NOTHING when all columns are keys).
  std::string upsert(std::string_view table, const std::vector<std::string>& columns,
                     const std::vector<std::string>& keys) const;

  // A plain name [A-Za-z_][A-Za-z0-9_]* is returned unchanged (never quoted, so a
  // mixed-case name stays foldable on PostgreSQL); anything else is double-quoted.
  std::string identifier(std::string_view name) const;
  // A text literal in single quotes, quotes doubled. For schema text only: values a
  // user typed are bound as parameters.
  std::string literal(std::string_view text) const;

  // Statement that takes a transaction-scoped lock serialising next-key draws on one
  // table and column (one text parameter: the key of the lock). Empty on SQLite, where
  // the unit of work already holds the database's write lock.
  std::string_view nextKeyLock() const;

 private:
  Kind kind_;
};

}  // namespace db
