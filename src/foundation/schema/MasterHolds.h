#pragma once
// A record and a row that names it are never written apart: a deletion and a save that
// names the same record cannot both go through.
//
// The deletion locks the record's row inside its unit of work before it looks for the rows
// that name it; a save that writes a row naming records holds each of them inside its unit,
// with a lock that other saves share and that lets the record's other columns change, and is
// refused when one of them is no longer there. On PostgreSQL the deletion waits for a save
// holding the record (and then finds its row), and a save waits for a deletion holding it
// (and then finds it gone); on SQLite the unit's write lock already puts one after the other,
// and the same statements find the same answers.
//
// Locks are taken in one order: a save holds its records in one statement, ordered by table
// and number, after the stock rows it moves; a deletion locks only its own record.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/schema/MasterReferences.h"
#include "platform/db/Value.h"

namespace db {
class Connection;
class LaterRead;
}  // namespace db

namespace schema {

// The deletion's side: begins the unit of work (when none is open) and locks the row of
// `table` whose `keyColumn` is `id`, sent with the unit's next statement (the look for rows
// naming it). False with `error` when the unit cannot begin.
bool LockForDeletion(db::Connection& conn, std::string_view table, std::string_view keyColumn, const db::Value& id,
                     std::string& error);

// A record a row names: its table, as the schema's "names" lines spell it, and its number.
struct NamedRecord {
  std::string master;
  db::Value id;
};

// The records a row of `table` names through its "names" columns (settings aside), their
// values given by valueOf: a column it does not know (nullopt), a null, blank, 0 or
// negative value names nothing. Each record once.
std::vector<NamedRecord> RecordsNamedBy(std::string_view table,
                                        const std::function<std::optional<db::Value>(const std::string&)>& valueOf);

// The save's side, kept by the screen that writes the row.
class NamedRecordsHold {
 public:
  // Holds the records inside the unit of work (begun when none is open), sent with the
  // unit's next statement where the engine can. False with `error` when the unit cannot
  // begin. Nothing to hold sends nothing.
  bool Hold(db::Connection& conn, std::vector<NamedRecord> records, std::string& error);
  // Once the row was written: the first record held that was no longer there, none when
  // every one was (or nothing was held). A failed read says so in `error`. Forgets them.
  std::optional<NamedRecord> Missing(std::string& error);
  // Forgets what was held (a save refused before its write).
  void Clear();

 private:
  std::vector<NamedRecord> records_;
  std::shared_ptr<db::LaterRead> read_;
};

// What a save refused because a record it names is gone says, in both languages.
TableTitle GoneSentence(const NamedRecord& record);

}  // namespace schema
