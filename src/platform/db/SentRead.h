#pragma once
// A read sent with the unit's next statement (Connection::queryWithNext) to answer a later
// question, used only while nothing it read can have changed since it was sent: asked for
// with the same statement and values, on the same connection, no other connection's commit
// seen since (othersVersion) and no write of this connection to the tables it names.
// Otherwise the asker reads anew.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/Connection.h"

namespace db {

class SentRead {
 public:
  // `tables`: what the statement reads that this connection could write meanwhile.
  void Send(Connection& c, std::string sql, Params params, std::vector<std::string> tables);
  // Its result when it still answers `sql` with `params` on c (a read that failed does not);
  // nothing otherwise. A read is taken once: asked again, it answers nothing.
  std::optional<QueryResult> Take(Connection& c, std::string_view sql, const Params& params);
  void Forget() { read_.reset(); }

 private:
  std::shared_ptr<LaterRead> read_;
  std::string sql_;
  Params params_;
  std::uint64_t conn_ = 0, others_ = 0;
  std::vector<std::pair<std::string, std::uint64_t>> writes_;  // each table's write count when sent
};

}  // namespace db
