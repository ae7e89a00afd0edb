#pragma once
// Reading a table of the source a window of rows at a time, so that a move holds one
// window in memory whatever the table's size. Each window is one bounded range of an index
// read after the last row of the window before: SQLite's row id; on PostgreSQL the table's
// primary key, or the rows' places (ctid) for a table without one. The rows come in that
// order, each window's key values first, then the columns asked for.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/Connection.h"

namespace migration {

// Rows read at a time (5000 unless set; a test sets fewer to cross many windows).
size_t CopyWindowRows();
void SetCopyWindowRows(size_t rows);  // 0: back to 5000

// Hands `watch` the table and the number of rows of every window read, as it is read (a
// test sees that no read holds more than a window); empty stops.
using CopyReadWatch = std::function<void(const std::string& table, size_t rows)>;
void WatchCopyReads(CopyReadWatch watch);

class SourceWindows {
 public:
  // columns: the source's column names to read, in order.
  SourceWindows(db::Connection& source, std::string table, std::vector<std::string> columns);

  // The next window into `window` (its rows: keyColumns() key values, then the columns);
  // no rows once the table is read. False when the read failed (the database's words in
  // window.error).
  bool Next(db::QueryResult& window);
  // How many values lead each row before the columns asked for.
  size_t keyColumns() const { return keys_.size(); }

 private:
  db::Connection& source_;
  std::string table_;
  std::string select_;               // "SELECT keys, columns FROM table"
  std::vector<std::string> keys_;    // as they appear in the select
  std::vector<std::string> keyExpr_; // compared with the last window's values
  db::Params last_;                  // the key of the last row read; empty before the first
  bool done_ = false;
};

}  // namespace migration
