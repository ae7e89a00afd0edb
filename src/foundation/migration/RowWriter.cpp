#include "foundation/migration/RowWriter.h"

#include <algorithm>
#include <numeric>

#include "platform/db/Connection.h"

namespace migration {
namespace {

// Rows and values one statement carries at most: few enough for any SQLite build's limit on
// bound values, many enough that a row costs a fraction of a round trip to the server.
constexpr size_t kBatchRows = 200;
constexpr size_t kBatchValues = 8000;

}  // namespace

RowWriter::RowWriter(db::Connection& target, std::string table, std::vector<std::string> columns, CopyStats& stats,
                     LogFn log)
    : target_(target), table_(std::move(table)), columns_(std::move(columns)), stats_(stats), log_(std::move(log)) {
  all_.resize(columns_.size());
  std::iota(all_.begin(), all_.end(), size_t{0});
  batchRows_ = std::max<size_t>(1, std::min(kBatchRows, kBatchValues / std::max<size_t>(1, columns_.size())));
}

std::string RowWriter::InsertText(const std::vector<size_t>& used, size_t rows) const {
  const db::Dialect& d = target_.dialect();
  std::string names, marks;
  for (size_t i : used) {
    names += (names.empty() ? "" : ", ") + d.identifier(columns_[i]);
    marks += marks.empty() ? "?" : ", ?";
  }
  std::string text = "INSERT INTO " + d.identifier(table_) + " (" + names + ") VALUES ";
  for (size_t r = 0; r < rows; ++r) text += (r ? ", (" : "(") + marks + ")";
  return text;
}

void RowWriter::NoteGone(const std::string& error) {
  if (error_.empty()) error_ = error.empty() ? "the connection to the new database was lost" : error;
}

void RowWriter::WriteOne(const std::vector<size_t>& used, const db::Params& values, const std::string& where) {
  const auto done = target_.exec(InsertText(used, 1), values);
  if (done.ok) {
    ++stats_.rowsCopied;
    return;
  }
  if (!target_.isOpen() || !target_.inUnitOfWork()) return NoteGone(done.error);
  ++stats_.rowsSkipped;
  if (log_) log_("Table " + table_ + " (" + where + ") skipped: " + done.error);
}

void RowWriter::Flush() {
  if (waiting_.empty() || !Ok()) return;
  db::Params values;
  values.reserve(waiting_.size() * columns_.size());
  for (auto& w : waiting_)
    for (auto& v : w.values) values.push_back(v);
  const auto done = target_.exec(InsertText(all_, waiting_.size()), values);
  if (done.ok) {
    stats_.rowsCopied += static_cast<int64_t>(waiting_.size());
  } else if (!target_.isOpen() || !target_.inUnitOfWork()) {
    NoteGone(done.error);
  } else {
    // Something in it was refused: each row alone, so that only what is refused is skipped.
    for (const auto& w : waiting_) {
      WriteOne(all_, w.values, w.where);
      if (!Ok()) break;
    }
  }
  waiting_.clear();
}

bool RowWriter::Add(std::vector<size_t> used, db::Params values, std::string where) {
  if (!Ok()) return false;
  if (used.size() == columns_.size()) {
    waiting_.push_back({std::move(values), std::move(where)});
    if (waiting_.size() >= batchRows_) Flush();
  } else {
    // Rows keep their order: what waits goes first.
    Flush();
    if (Ok()) WriteOne(used, values, where);
  }
  return Ok();
}

}  // namespace migration
