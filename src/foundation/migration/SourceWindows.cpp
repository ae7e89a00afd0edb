/*
 * Reads a table in one forward pass by keyset paging. The constructor fixes the column list and
 * the key, and each Next adds a condition that starts just past the key kept from the window
 * before, so no OFFSET has to be counted again. The window size and the watch are shared by all
 * readers of the process: the size is an atomic, the watch sits behind a mutex.
 */
#include "foundation/migration/SourceWindows.h"

#include <atomic>
#include <mutex>

namespace migration {
namespace {

constexpr size_t kDefaultWindowRows = 5000;
std::atomic<size_t> windowRows{kDefaultWindowRows};

std::mutex watchLock;
CopyReadWatch& Watch() {
  static CopyReadWatch watch;
  return watch;
}

void TellRead(const std::string& table, size_t rows) {
  // The watch runs while the lock is held, so it must not call WatchCopyReads itself.
  std::lock_guard lock(watchLock);
  if (Watch()) Watch()(table, rows);
}

}  // namespace

size_t CopyWindowRows() { return windowRows.load(); }
void SetCopyWindowRows(size_t rows) { windowRows.store(rows == 0 ? kDefaultWindowRows : rows); }

void WatchCopyReads(CopyReadWatch watch) {
  std::lock_guard lock(watchLock);
  Watch() = std::move(watch);
}

SourceWindows::SourceWindows(db::Connection& source, std::string table, std::vector<std::string> columns)
    : source_(source), table_(std::move(table)) {
  const db::Dialect& d = source.dialect();
  std::string selected;
  if (source.kind() == db::Kind::Sqlite) {
    keys_ = {"rowid"};
    keyExpr_ = {"rowid"};
    selected = "rowid";
  } else {
    for (const std::string& k : source.primaryKey(table_)) {
      keys_.push_back(d.identifier(k));
      keyExpr_.push_back(d.identifier(k));
    }
    if (keys_.empty()) {  // no key: the rows' places, which nothing changes while the move reads
      keys_ = {"ctid"};
      keyExpr_ = {"ctid"};
      // Named apart: an ORDER BY ctid would otherwise sort by the text.
      selected = "ctid::text AS row_place";
    } else {
      for (const std::string& k : keys_) selected += (selected.empty() ? "" : ", ") + k;
    }
  }
  for (const std::string& c : columns) selected += ", " + d.identifier(c);
  select_ = "SELECT " + selected + " FROM " + d.identifier(table_);
}

bool SourceWindows::Next(db::QueryResult& window) {
  window = db::QueryResult{};
  window.ok = true;
  if (done_) return true;
  std::string sql = select_;
  if (!last_.empty()) {
    std::string left, right;
    for (size_t i = 0; i < keyExpr_.size(); ++i) {
      left += (i ? ", " : "") + keyExpr_[i];
      right += i ? ", ?" : "?";
    }
    if (keys_.front() == "ctid") right = "CAST(? AS tid)";
    // A key of two columns is compared as one row value, (a, b) > (?, ?), which follows the same
    // order as ORDER BY a, b.
    sql += keyExpr_.size() == 1 ? " WHERE " + left + " > " + right : " WHERE (" + left + ") > (" + right + ")";
  }
  std::string order;
  for (const std::string& k : keyExpr_) order += (order.empty() ? "" : ", ") + k;
  const size_t rows = CopyWindowRows();
  sql += " ORDER BY " + order + " LIMIT " + std::to_string(rows);
  window = source_.query(sql, last_);
  if (!window.ok) return false;
  TellRead(table_, window.rows.size());
  // A window shorter than its limit is the last. A table of exactly 5000 rows fills the first
  // window, so a second query is needed, which finds none. Both the limit and this test use the
  // one size taken above.
  if (window.rows.size() < rows) done_ = true;
  if (!window.rows.empty()) {
    const auto& lastRow = window.rows.back();
    last_.assign(lastRow.begin(), lastRow.begin() + static_cast<std::ptrdiff_t>(keys_.size()));
  }
  return true;
}

}  // namespace migration
