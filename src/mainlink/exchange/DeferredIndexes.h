#pragma once
// PostgreSQL: a table that receives a large set of rows while it is empty gets its plain
// (non-unique) indexes built once after the rows instead of entry by entry, several times
// cheaper for the trigram indexes of the names. The indexes are dropped inside the
// caller's transaction and made again before it ends, so a transaction that rolls back
// finds them as they were. Unique indexes stay: keys are still checked as rows arrive and
// ON CONFLICT still finds its index.
//
// Dropping an index locks its table until the transaction ends. Only a table that is empty
// and that no other session is using at that moment is taken (the lock is asked for without
// waiting); otherwise nothing is dropped and the rows go in as before.
#include <string>
#include <utility>
#include <vector>

#include "platform/db/Connection.h"

namespace exchange {

class DeferredIndexes {
 public:
  DeferredIndexes(db::Connection& c, std::string table) : c_(c), table_(std::move(table)) {}
  // Makes again what defer() dropped and was not restored (a caller that failed halfway
  // and rolls back loses nothing by it either).
  ~DeferredIndexes();
  DeferredIndexes(const DeferredIndexes&) = delete;
  DeferredIndexes& operator=(const DeferredIndexes&) = delete;

  // Drops the table's plain indexes when that is safe (see above); true when it did.
  bool defer();
  // Makes the dropped indexes again; false with error() when one cannot be made.
  bool restore();
  bool deferred() const { return !dropped_.empty(); }
  const std::string& error() const { return error_; }

 private:
  db::Connection& c_;
  std::string table_;
  std::vector<std::string> dropped_;  // each dropped index's CREATE INDEX statement
  std::string error_;
};

}  // namespace exchange
