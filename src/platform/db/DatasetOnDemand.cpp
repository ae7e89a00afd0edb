// Datasets that read their rows on demand (FetchOnDemand): Open reads the primary keys of
// the rows in the command's order; a row's values are read by key the first time anything
// reads them. A Locate on columns other than the key asks the table which keys match and
// takes the first of them in the dataset's order. A command with an ORDER BY of plain
// columns is read a window at a time instead (ListWindow.h, DatasetWindow.cpp).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <unordered_set>

#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DatasetInternal.h"
#include "platform/db/DatasetSql.h"

namespace db {

namespace {

// Where "FROM" starts in a "SELECT * FROM ..." statement; npos for any other statement.
size_t SelectStarFrom(std::string_view sql) {
  size_t i = 0;
  auto spaces = [&] {
    const size_t start = i;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    return i > start;
  };
  auto word = [&](std::string_view w) {
    if (sql.size() - i < w.size() || AsciiLower(std::string(sql.substr(i, w.size()))) != w) return false;
    i += w.size();
    return true;
  };
  spaces();
  if (!word("select") || !spaces() || !word("*")) return std::string_view::npos;
  spaces();
  const size_t from = i;
  if (!word("from") || !spaces()) return std::string_view::npos;
  return from;
}

}  // namespace

void AppendKeyText(std::string& out, const Value& v) {
  if (v.type() == ValueType::Integer || v.type() == ValueType::Float || v.type() == ValueType::Currency) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v.AsFloat());
    out.append(buf, r.ptr);
  } else if (!v.isNull()) {
    out += v.AsString();
  }
  out += '\x1f';
}

bool Dataset::loadKeys() {
  const std::string table = baseTableSet_.empty() ? DetectBaseTable(sql_) : baseTableSet_;
  const size_t from = SelectStarFrom(sql_);
  if (table.empty() || from == std::string_view::npos) return false;
  const std::vector<std::string> keys = conn_->primaryKey(table);
  if (keys.empty()) return false;
  const std::string shapeSql = "SELECT * FROM " + quotedName(table) + " WHERE 1 = 0";
  QueryResult shape = conn_->query(shapeSql);
  if (!shape.ok) throw DatasetError::Database(shape.error, shapeSql);
  std::string cols, where;
  for (const std::string& k : keys) {
    cols += (cols.empty() ? "" : ", ") + quotedName(k);
    where += (where.empty() ? "" : " AND ") + quotedName(k) + " = ?";
  }
  defineFields(shape);
  lazyKeySlots_.clear();
  for (const std::string& k : keys) {
    const Field* f = FindField(k);
    if (!f) throw DatasetError("الحقل غير موجود: " + k, "Field '" + k + "' not found.", sql_);
    lazyKeySlots_.push_back(f->column_);
  }
  lazyTable_ = table;
  lazyKeyNames_ = keys;
  lazyFetchSql_ = "SELECT * FROM " + quotedName(table) + " WHERE " + where;
  if (tx_->openWindow(table, keys)) return true;
  QueryResult r = conn_->query("SELECT " + cols + " " + sql_.substr(from), params_);
  if (!r.ok) throw DatasetError::Database(r.error, sql_);
  replaceAllRows();
  rows_.reserve(r.rows.size());
  for (auto& src : r.rows) {
    auto row = std::make_unique<Row>();
    row->keys = std::move(src);
    row->id = nextId_++;
    rows_.push_back(std::move(row));
  }
  finishLoad();
  return true;
}

Dataset::Row* Dataset::fetched(Row* r) const {
  if (!r || !r->v.empty() || lazyKeySlots_.empty()) return r;
  const size_t width = fields_.size();
  std::vector<Value> values(width);
  for (size_t k = 0; k < lazyKeySlots_.size() && k < r->keys.size(); ++k)
    values[static_cast<size_t>(lazyKeySlots_[k])] = r->keys[k];
  if (conn_) {
    // The keys hold the primary key's values, then (in a window) the order's others.
    const std::vector<Value> key(r->keys.begin(),
                                 r->keys.begin() + static_cast<std::ptrdiff_t>(std::min(r->keys.size(), lazyKeyNames_.size())));
    QueryResult q = conn_->query(lazyFetchSql_, key);
    if (!q.ok) throw DatasetError::Database(q.error, lazyFetchSql_);
    // A row gone from the table since the keys were read keeps only its key.
    if (!q.rows.empty()) {
      std::vector<Value>& src = q.rows[0];
      for (size_t c = 0; c < src.size() && c < width; ++c) {
        const Field& f = *fields_[c];
        if (f.IsCalculated()) continue;
        values[c] = std::move(src[c]);
        if (f.DataType() == FieldType::Currency) NormalizeMoney(values[c]);
      }
    }
  }
  r->v = std::move(values);
  r->calcDone = false;
  return r;
}

const Value& Dataset::slotValue(const Row& r, int slot) const {
  if (r.v.empty()) {
    for (size_t k = 0; k < lazyKeySlots_.size() && k < r.keys.size(); ++k)
      if (lazyKeySlots_[k] == slot) return r.keys[k];
  }
  return fetched(const_cast<Row*>(&r))->v[static_cast<size_t>(slot)];
}

int Dataset::findIndex(const std::vector<Field*>& fs, const std::vector<Value>& values, LocateOptions opt) const {
  int found = -1;
  if (!lazyKeySlots_.empty() && !opt.caseInsensitive && !opt.partialKey && findByQuery(fs, values, found))
    return found;
  std::vector<std::optional<Value>> typed(fs.size());
  for (size_t i = 0; i < fs.size(); ++i) {
    Value w;
    if (!values[i].isNull() && ConvertToFieldType(fs[i]->DataType(), values[i], w)) typed[i] = std::move(w);
  }
  for (size_t i = 0; i < view_.size(); ++i)
    if (rowMatches(*view_[i], fs, values, typed, opt)) return static_cast<int>(i);
  return -1;
}

bool Dataset::findByQuery(const std::vector<Field*>& fs, const std::vector<Value>& values, int& found) const {
  // Only the key columns: the keys in memory answer without reading any row.
  bool allKeys = true;
  for (const Field* f : fs) {
    if (f->IsCalculated()) return false;
    allKeys = allKeys && std::find(lazyKeySlots_.begin(), lazyKeySlots_.end(), f->column_) != lazyKeySlots_.end();
  }
  if (allKeys || !conn_) return false;
  std::string where;
  std::vector<Value> params;
  found = -1;
  if (!tx_->matchCondition(fs, values, where, params)) return true;  // no row can hold it
  std::string cols;
  for (const std::string& k : lazyKeyNames_) cols += (cols.empty() ? "" : ", ") + quotedName(k);
  const std::string sql = "SELECT " + cols + " FROM " + quotedName(lazyTable_) + " WHERE " + where;
  const QueryResult q = conn_->query(sql, params);
  if (!q.ok) throw DatasetError::Database(q.error, sql);
  if (q.rows.empty()) return true;
  std::unordered_set<std::string> matching;
  for (const auto& row : q.rows) {
    std::string key;
    for (const Value& v : row) AppendKeyText(key, v);
    matching.insert(std::move(key));
  }
  for (size_t i = 0; i < view_.size(); ++i) {
    if (!matching.count(tx_->rowKey(*view_[i]))) continue;
    found = static_cast<int>(i);
    return true;
  }
  return true;
}

}  // namespace db
