#pragma once
// The master records a row of a package names (an item, a unit, a store ...), as the
// schema's "names" and "belongs to" notes say. A row naming a record the receiver does not
// have is refused by name before anything is written: the receiver never holds stock, prices
// or lines of a record it lacks.
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/db/Value.h"

namespace db {
class Connection;
}

namespace exchange {

class NamedRecords {
 public:
  // `columns`: the row's columns in order. keep: the masters do not change while the rows
  // are checked (the stock or the documents of a package), so each master's numbers are read
  // once; otherwise each is asked as it comes (a change log, which makes records as it goes).
  NamedRecords(db::Connection& c, const std::string& table, const std::vector<std::string>& columns, bool keep);

  struct Missing {
    std::string master, column, value;
    bool deletedHere = false;  // deleted at the receiver (a note in the deleted records)
  };
  // The first record the row names that is not here; nothing when all are. False from
  // ok() when the database could not answer (its words in error()).
  std::optional<Missing> missing(const db::Params& row);
  // The records the package itself brings (lower-case master -> numbers), which count as
  // here; kept by the caller.
  using Brought = std::unordered_map<std::string, std::unordered_set<std::string>>;
  void alsoHeld(const Brought* brought) { brought_ = brought; }
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  struct Named {
    size_t index;
    std::string column, master, key;
    bool text;
    std::string masterLower;  // how the records the package brings are kept
  };
  bool has(const Named& n, const db::Value& v);

  db::Connection& c_;
  bool keep_;
  std::vector<Named> named_;
  std::unordered_map<std::string, std::unordered_set<std::string>> held_;  // master -> its numbers
  const Brought* brought_ = nullptr;
  std::string error_;
};

// The refusal of a row that names a record the receiver lacks, with the way out given. At
// the main stock (a branch's upload) it says the main stock lacks it and must have it first.
std::string MissingRecordText(const NamedRecords::Missing& m, bool withWayOut, bool atMainStock = false);

}  // namespace exchange
