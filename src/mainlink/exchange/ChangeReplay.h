#pragma once
// The replay of change-log statements. The change-log triggers write each change as one
// statement in one of three forms, on both engines alike:
//   INSERT INTO <table> (<column>, ...) VALUES (<literal>, ...)
//   UPDATE <table> SET <column> = <literal>, ... WHERE <key> = <literal> AND ...
//   DELETE FROM <table> WHERE <key> = <literal> AND ...
// where a literal is NULL, a number (sign, digits, decimals, exponent) or a text in single
// quotes with inner quotes doubled. A received change is read by exactly this grammar and
// turned into the same statement with bound values: the table must be a logged one, the
// columns its own logged columns, the keys all of its keys. Nothing else (another
// statement, a second statement, a function call, a subquery) is ever executed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Value.h"

namespace exchange {

enum class ChangeLog { Items, Stock };

struct ReplayStatement {
  enum class Kind { Insert, Update, Delete };
  Kind kind = Kind::Insert;
  std::string table;  // as the schema spells it
  std::string sql;    // with "?" for the values
  db::Params params;
  std::vector<std::string> columns;  // the column each value fills or finds, in order
  // Stock log only: the store of the row before and after the change (the same unless an
  // update moves the row).
  std::optional<long long> storeBefore, storeAfter;
};

// Parses one change of the given log; false with the reason in `why` (English, for the
// log line).
bool ParseChange(std::string_view text, ChangeLog log, ReplayStatement& out, std::string& why);

// The insert that makes the row an update of a whole logged row found nothing to change:
// the update carries every logged column, so the row is made as the sender has it. Nothing
// for an insert or a delete.
std::optional<ReplayStatement> RemakeOf(const ReplayStatement& update);

// An insert of a row this side already holds under the same keys (a record the main stock
// deleted and made again, kept here meanwhile): `find` counts the rows with those keys, and
// `update` gives the row every other column the insert carries (no sql when the keys are all
// it carries). None for an update or a delete.
struct TakeOver {
  ReplayStatement find, update;
};
std::optional<TakeOver> TakeOverOf(const ReplayStatement& insert);

}  // namespace exchange
