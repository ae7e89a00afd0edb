#pragma once
// Writes the rows a move copies into one table of the new database, many rows to a
// statement. A statement the new database refuses is written again a row at a time, so
// that only the rows it refuses are skipped, each counted and logged with its reason. A new
// database that is gone (its server stopped, the connection lost) ends the writing.
#include <string>
#include <vector>

#include "foundation/migration/TableCopy.h"
#include "platform/db/Value.h"

namespace db {
class Connection;
}

namespace migration {

class RowWriter {
 public:
  // columns: the target's column names a full row gives, in order.
  RowWriter(db::Connection& target, std::string table, std::vector<std::string> columns, CopyStats& stats,
            LogFn log);

  // One row: the indexes into columns it has values for (the rest keep their defaults) and
  // those values; `where` names the row in the log. False once the new database is gone.
  bool Add(std::vector<size_t> used, db::Params values, std::string where);
  // Writes what is waiting.
  void Flush();

  bool Ok() const { return error_.empty(); }
  // The database's words when the new database went away.
  const std::string& Error() const { return error_; }

 private:
  struct Waiting {
    db::Params values;
    std::string where;
  };
  std::string InsertText(const std::vector<size_t>& used, size_t rows) const;
  // One row alone; counts and logs its refusal.
  void WriteOne(const std::vector<size_t>& used, const db::Params& values, const std::string& where);
  void NoteGone(const std::string& error);

  db::Connection& target_;
  std::string table_;
  std::vector<std::string> columns_;
  std::vector<size_t> all_;
  CopyStats& stats_;
  LogFn log_;
  size_t batchRows_;
  std::vector<Waiting> waiting_;
  std::string error_;
};

}  // namespace migration
