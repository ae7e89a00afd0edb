#pragma once
// The parts of a list statement "SELECT * FROM <table> [WHERE ...] ORDER BY <columns>" that
// let a dataset read it a window at a time: its conditions one by one (with how many '?'
// values each binds), the columns an equality fixes, the one "column IN (numbers)" that can
// be read as one index range per number, and the order.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db {

struct ListCondition {
  std::string text;   // as written, outer parentheses and all
  size_t values = 0;  // its '?' markers
  std::string fixes;  // "col = ?" or "col = 12": the column it fixes; "" otherwise
  std::string inColumn;                 // "col IN (1, 2)": the column ...
  std::vector<std::string> inNumbers;   // ... and its numbers; empty otherwise
};

struct ListStatementParts {
  std::string table;
  std::vector<ListCondition> conditions;  // the WHERE's conditions joined by a top-level AND
  std::vector<std::string> order;         // ORDER BY columns, all ascending
};

// Empty when the statement is not of that shape: another column list, a join, GROUP BY,
// LIMIT, an ORDER BY term that is not a plain ascending column, no ORDER BY at all.
std::optional<ListStatementParts> ParseListStatement(std::string_view sql);

}  // namespace db
