/*
 * Holds one read queued to go with the connection's next statement, beside the counters that stood
 * when it was sent, and gives its answer back only while those counters still match.
 */
#include "platform/db/SentRead.h"

namespace db {

void SentRead::Send(Connection& c, std::string sql, Params params, std::vector<std::string> tables) {
  conn_ = c.serial();
  others_ = c.othersVersion();
  writes_.clear();
  for (auto& t : tables) {
    const std::uint64_t n = c.tableWriteCount(t);
    writes_.emplace_back(std::move(t), n);
  }
  sql_ = std::move(sql);
  params_ = std::move(params);
  read_ = c.queryWithNext(sql_, params_);
}

std::optional<QueryResult> SentRead::Take(Connection& c, std::string_view sql, const Params& params) {
  // Moved out before the checks, so a mismatch uses the read up just as an answer does.
  std::shared_ptr<LaterRead> read = std::move(read_);
  read_.reset();
  if (!read || conn_ != c.serial() || others_ != c.othersVersion() || sql != sql_ || params != params_)
    return std::nullopt;
  for (const auto& [table, n] : writes_)
    if (c.tableWriteCount(table) != n) return std::nullopt;
  const QueryResult& r = read->result();
  if (!r.ok) return std::nullopt;
  return r;
}

}  // namespace db
