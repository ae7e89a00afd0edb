#pragma once
// Which columns of the schema name a master record (a store, an item, a unit, a customer, a
// vendor, a terminal, a user), as the schema script declares them beside each column:
//
//   CREATE TABLE Stock_a ( -- title: أوراق الجرد | stocktaking sheets
//     Store_id INTEGER NOT NULL, -- names Stores
//
// "names T": a row here keeps the record of T it names from being deleted (and its number
// from being changed). "belongs to T": the record's own rows, removed with it. "cleared
// with T": let go of (set empty) when the record is deleted. "records T": history that
// outlives the record and never holds it. A table whose columns name records has a title,
// Arabic then English, that the refusal of a deletion shows.
//
// A setting whose value is a record's number says so on lines of its own under the value's
// column, one for each setting:
//
//   Setting_value VARCHAR(128), -- names Stores in setting 158 (a user's default store)
//   -- names POS in setting 250 (the terminal a user sells at)
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Value.h"

namespace db {
class Connection;
}

namespace schema {

enum class ReferenceKind { Names, BelongsTo, ClearedWith, Records };

struct ColumnReference {
  std::string table;
  std::string column;
  std::string master;  // the master table named, as the script spells it ("Stores")
  ReferenceKind kind = ReferenceKind::Names;
  int setting = 0;  // the Setting_id whose value names the record; 0: the column itself does
  bool text = false;  // the column is declared as text (a code such as an item's number)
};

struct TableTitle {
  std::string arabic, english;
  bool feminine = false;  // the Arabic noun is feminine (a record's word; see RecordWordOf)
};

// Every declared reference, in script order (the shared tables, then the engines' own).
const std::vector<ColumnReference>& ColumnReferences();
// The columns that hold a record of `master` while they name it, in script order.
std::vector<ColumnReference> ReferencesNaming(std::string_view master);
// The title a table is shown under, when the script gives one.
std::optional<TableTitle> TitleOf(std::string_view table);
// The one column of a table's primary key as the script declares it; none for a table
// keyed by several columns or by none.
std::optional<std::string> KeyColumnOf(std::string_view table);

// A table and column that may name a record (in the rows of one setting when `setting` is
// not 0).
struct TableColumn {
  std::string table;
  std::string column;
  int setting = 0;
};
// The condition, with one parameter, on the rows of `where` that name a record, and that
// parameter for the record `id` (a setting's value is its text).
std::string NamingCriterion(const TableColumn& where);
db::Value NamingValue(const TableColumn& where, const db::Value& id);
// Which of `usages` names `id` first (its index), -1 when none does; nullopt with `error`
// when the database could not answer.
std::optional<int> FirstUsage(db::Connection& conn, const std::vector<TableColumn>& usages, const db::Value& id,
                              std::string& error);

// The singular word for a record of a master table, in both languages ("item", "store");
// the table's own name for another table.
TableTitle RecordWordOf(std::string_view master);

// What a refused deletion says of the table that still names the record, in both languages:
// "It is used by the stocktaking sheets." (the table's own name when it has no title).
TableTitle UsedBySentence(std::string_view table);

}  // namespace schema
