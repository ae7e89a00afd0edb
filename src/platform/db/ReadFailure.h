#pragma once
// A read whose answer the caller acts on: a statement that failed is a failure of the
// database, thrown as one (a DatabaseReadError), never taken for "no row", "0" or "not
// allowed". Inside a browser's event it ends the event, rolled back, with the failed read
// said in the session's language; the database's text goes to the log.
#include <string>
#include <string_view>
#include <utility>

#include "platform/db/Connection.h"
#include "platform/db/DatasetError.h"

namespace db {

// The database refused a statement that only read: nothing was written, so the user reads
// that the data could not be read rather than that it could not be saved.
class DatabaseReadError : public DatasetError {
 public:
  DatabaseReadError(const std::string& error, std::string sql) : DatasetError(Database(error, std::move(sql))) {}
};

inline const QueryResult& Answered(const QueryResult& r, std::string_view sql) {
  if (!r.ok) throw DatabaseReadError(r.error, std::string(sql));
  return r;
}

}  // namespace db
