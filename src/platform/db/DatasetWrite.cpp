// Writing a dataset's records back to its base table, by primary key, with a check that
// nobody changed the record since it was read.
#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DatasetInternal.h"
#include "platform/db/DatasetSql.h"

namespace db {

namespace {

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A dot passes, so "dbo.Trans" goes into the SQL as it is instead of being quoted as one
// identifier. A name with a space is left to the dialect's quoting.
bool plainName(std::string_view n) {
  if (n.empty()) return false;
  for (char c : n)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
  return true;
}

}  // namespace

// "VARCHAR(50)" gives 50. Zero stands for no usable size: a type that is not text, no parenthesis,
// or a number that is missing, negative or too large for an int.
int DeclaredTextSize(const std::string& declared) {
  if (FieldTypeFromDeclared(declared) != FieldType::Text) return 0;
  size_t open = declared.find('(');
  if (open == std::string::npos) return 0;
  int n = 0;
  const char* b = declared.data() + open + 1;
  auto r = std::from_chars(b, declared.data() + declared.size(), n);
  if (r.ec != std::errc() || n < 0) return 0;
  return n;
}

// Gives the constant a column default stands for, or null when there is none or it is an
// expression such as now(), which is left to the database.
Value ParseColumnDefault(const std::string& exprIn, FieldType type) {
  std::string e = trim(exprIn);
  // "(0)" and "((0))" as SQLite and some schemas write them.
  while (e.size() >= 2 && e.front() == '(' && e.back() == ')') e = trim(e.substr(1, e.size() - 2));
  if (e.empty()) return Value();
  std::string text;
  if (e.front() == '\'') {
    // 'abc' or 'abc'::character varying
    size_t i = 1;
    bool closed = false;
    while (i < e.size()) {
      if (e[i] == '\'' && i + 1 < e.size() && e[i + 1] == '\'') {
        text += '\'';
        i += 2;
        continue;
      }
      if (e[i] == '\'') {
        closed = true;
        ++i;
        break;
      }
      text += e[i++];
    }
    if (!closed) return Value();
    std::string rest = trim(e.substr(i));
    // After the closing quote only a cast may follow; 'a' || 'b' is an expression and gives null.
    if (!rest.empty() && rest.rfind("::", 0) != 0) return Value();
    Value out;
    if (!ConvertToFieldType(type, Value(text), out)) return Value();
    return out;
  }
  // A number, possibly cast: 0::numeric, -1, 1.5
  size_t cast = e.find("::");
  // Cutting the cast can uncover another pair of parentheses, as in "(0)::numeric", so they are
  // stripped once more.
  if (cast != std::string::npos) e = trim(e.substr(0, cast));
  while (e.size() >= 2 && e.front() == '(' && e.back() == ')') e = trim(e.substr(1, e.size() - 2));
  std::string u = upper(e);
  if (u == "NULL") return Value();
  if (u == "TRUE" || u == "FALSE") {
    Value out;
    if (!ConvertToFieldType(type, Value(u == "TRUE"), out)) return Value();
    return out;
  }
  double d = 0;
  const char* b = e.data();
  const char* end = b + e.size();
  // from_chars does not accept a leading plus sign.
  if (b != end && *b == '+') ++b;
  // The parse only proves that the whole text is a number. The conversion below starts from the
  // text itself, so d is not used as the value.
  auto r = std::from_chars(b, end, d);
  if (r.ec != std::errc() || r.ptr != end) return Value();  // an expression: the database fills it
  Value out;
  if (!ConvertToFieldType(type == FieldType::Unknown ? FieldType::Text : type, Value(e), out)) return Value();
  return out;
}

// ---------------------------------------------------------------------------------------

void Dataset::resolveTable() const {
  // Works out once which table, columns and key the dataset can write to, and keeps the answer
  // until tableResolved_ is cleared. Each early return leaves writable_ false and sets the reason
  // in both languages.
  if (tableResolved_) return;
  tableResolved_ = true;
  writable_ = false;
  baseTable_.clear();
  keyFields_.clear();
  keySlots_.clear();
  // Sized even when the dataset turns out read-only, so both can be indexed by a field's slot.
  tableCol_.assign(fields_.size(), false);
  colDefault_.assign(fields_.size(), Value());
  if (inMemory_ || !conn_) {
    readOnlyWhyA_ = "البيانات غير مرتبطة بجدول.";
    readOnlyWhyE_ = "The dataset is not bound to a table.";
    return;
  }
  // A table named explicitly wins over the one read from the SELECT.
  baseTable_ = baseTableSet_.empty() ? DetectBaseTable(sql_) : baseTableSet_;
  if (baseTable_.empty()) {
    readOnlyWhyA_ = "لا يمكن تعديل هذه البيانات لأنها مجمعة من أكثر من جدول أو محسوبة.";
    readOnlyWhyE_ = "This data cannot be changed: it joins tables or is computed.";
    return;
  }
  std::vector<ColumnInfo> cols = conn_->columns(baseTable_);
  if (cols.empty()) {
    readOnlyWhyA_ = "لا يمكن تعديل هذه البيانات: الجدول " + baseTable_ + " غير موجود.";
    readOnlyWhyE_ = "This data cannot be changed: table " + baseTable_ + " was not found.";
    return;
  }
  for (const ColumnInfo& c : cols) {
    Field* f = FindField(c.name);
    // Table columns the statement does not select are skipped, and so are calculated fields that
    // share a column's name.
    if (!f || f->IsCalculated()) continue;
    size_t s = static_cast<size_t>(f->column_);
    tableCol_[s] = true;
    // An auto-increment column gets no default here; its value comes back from the database after
    // the insert.
    if (!c.defaultExpr.empty() && !c.autoIncrement) colDefault_[s] = ParseColumnDefault(c.defaultExpr, f->DataType());
  }
  std::vector<std::string> keys = conn_->primaryKey(baseTable_);
  if (keys.empty()) {
    readOnlyWhyA_ = "لا يمكن تعديل هذه البيانات: الجدول " + baseTable_ + " بلا مفتاح أساسي.";
    readOnlyWhyE_ = "This data cannot be changed: table " + baseTable_ + " has no primary key.";
    return;
  }
  for (const std::string& k : keys) {
    Field* f = FindField(k);
    if (!f || f->IsCalculated()) {
      // Part of a composite key could match several records, so one missing column discards the
      // whole key.
      keyFields_.clear();
      keySlots_.clear();
      readOnlyWhyA_ = "لا يمكن تعديل هذه البيانات: الحقل المفتاح " + k + " غير موجود في الاستعلام.";
      readOnlyWhyE_ = "This data cannot be changed: key column " + k + " is not among its fields.";
      return;
    }
    keyFields_.push_back(f->Name());
    keySlots_.push_back(f->column_);
  }
  writable_ = true;
}

// Overwrites the slots that have a constant default, so it belongs before other values are put in
// the row. The remaining slots keep what they hold.
void Dataset::applyDefaults(Row& r) {
  if (inMemory_ || !conn_) return;
  resolveTable();
  for (size_t s = 0; s < colDefault_.size() && s < r.v.size(); ++s)
    if (!colDefault_[s].isNull()) r.v[s] = colDefault_[s];
}

std::string Dataset::quotedName(const std::string& n) const {
  return plainName(n) ? n : conn_->dialect().identifier(n);
}

// Returns true when this write took the snapshot itself. Rollback restores the state before the
// first write of the unit of work, so a later write keeps the snapshot already there.
bool Dataset::beginWrite() {
  bool fresh = !snapshot_;
  if (fresh) takeSnapshot();
  return fresh;
}

// Must run after the statement and before any throw. In a unit of work a successful write enlists
// the dataset, and a failed one does so only if an earlier write had already left a snapshot. A
// failed first write, or one outside a unit of work, drops the snapshot it took.
void Dataset::endWrite(bool fresh, bool ok) {
  if (conn_->inUnitOfWork() && (ok || !fresh)) {
    conn_->enlist(tx_.get());
  } else if (fresh) {
    snapshot_.reset();
  }
}

// Needs resolveTable() to have run, since it indexes tableCol_ by slot. With Name set and Price
// null, only Name is listed and Price takes its column default; with nothing set the statement
// uses DEFAULT VALUES.
void Dataset::writeInsert(Row& buf) {
  std::string cols, marks;
  std::vector<Value> params;
  for (const auto& f : fields_) {
    size_t s = static_cast<size_t>(f->column_);
    if (!tableCol_[s] || buf.v[s].isNull()) continue;  // left out: the column default applies
    if (!cols.empty()) {
      cols += ", ";
      marks += ", ";
    }
    cols += quotedName(f->Name());
    marks += "?";
    params.push_back(buf.v[s]);
  }
  std::string sql = "INSERT INTO " + quotedName(baseTable_) +
                    (cols.empty() ? std::string(" DEFAULT VALUES") : " (" + cols + ") VALUES (" + marks + ")") +
                    " RETURNING *";
  bool fresh = beginWrite();
  QueryResult r = conn_->query(sql, params);
  endWrite(fresh, r.ok);
  if (!r.ok) throw DatasetError::Database(r.error, sql);
  // Identity and defaulted columns as the database filled them.
  if (r.rows.size() == 1) {
    // Matched by name, because RETURNING * follows the table's columns and may include some the
    // dataset does not have.
    for (size_t c = 0; c < r.columns.size(); ++c) {
      Field* f = FindField(r.columns[c]);
      if (!f || f->IsCalculated() || !tableCol_[static_cast<size_t>(f->column_)]) continue;
      Value& slot = buf.v[static_cast<size_t>(f->column_)];
      slot = r.rows[0][c];
      if (f->DataType() == FieldType::Currency) NormalizeMoney(slot);
    }
  }
}

// The WHERE part naming a record by key and checking the values it was read with.
void Dataset::appendRowCheck(const Row& before, const std::vector<size_t>& compared, std::string& where,
                             std::vector<Value>& params) const {
  // The key values come from the record as it was read, so an edit that changes the key still
  // finds the old record. This loop runs first, which is why the next one can start each part with
  // AND.
  for (size_t k = 0; k < keySlots_.size(); ++k) {
    size_t s = static_cast<size_t>(keySlots_[k]);
    if (!where.empty()) where += " AND ";
    const Value& v = before.v[s];
    if (v.isNull()) {
      where += quotedName(keyFields_[k]) + " IS NULL";
    } else {
      where += quotedName(keyFields_[k]) + " = ?";
      params.push_back(v);
    }
  }
  for (size_t s : compared) {
    // Key columns are already in the condition.
    if (std::find(keySlots_.begin(), keySlots_.end(), static_cast<int>(s)) != keySlots_.end()) continue;
    const Field& f = *fields_[s];
    const Value& v = before.v[s];
    where += " AND ";
    std::string col = quotedName(f.Name());
    // "= NULL" does not match in SQL, so a value read as null needs its own test.
    if (v.isNull()) {
      where += col + " IS NULL";
    } else if (f.DataType() == FieldType::Currency) {
      // Money compares rounded to 4 decimals.
      where += "ROUND(" + col + ", 4) = ROUND(?, 4)";
      params.push_back(v);
    } else {
      where += col + " = ?";
      params.push_back(v);
    }
  }
}

// Writes only the columns whose values differ and requires those same columns to hold their old
// values still. Changing Price from 5 to 6 sets Price to 6 where the key matches and Price is
// still 5. A change another user made to a different column does not stop the write and is not
// overwritten.
void Dataset::writeUpdate(Row& buf, const Row& before) {
  std::vector<size_t> changed;
  for (size_t s = 0; s < tableCol_.size(); ++s) {
    if (!tableCol_[s]) continue;
    if (!(buf.v[s] == before.v[s])) changed.push_back(s);
  }
  // Returns before beginWrite(), so an unchanged record neither reaches the database nor enlists
  // the dataset.
  if (changed.empty()) return;  // nothing to write
  std::string set;
  std::vector<Value> params;
  for (size_t s : changed) {
    if (!set.empty()) set += ", ";
    set += quotedName(fields_[s]->Name()) + " = ?";
    params.push_back(buf.v[s]);
  }
  std::string where;
  // Called after the SET part is built, because its parameters must follow the new values in the
  // same list.
  appendRowCheck(before, changed, where, params);
  std::string sql = "UPDATE " + quotedName(baseTable_) + " SET " + set + " WHERE " + where;
  bool fresh = beginWrite();
  ExecResult e = conn_->exec(sql, params);
  // Matching no record counts as a failed write here, although the statement itself succeeded.
  endWrite(fresh, e.ok && e.affected > 0);
  if (!e.ok) throw DatasetError::Database(e.error, sql);
  if (e.affected == 0)
    throw DatasetConflict(
        "تم تعديل هذا السجل أو حذفه من مستخدم آخر بعد قراءته، ولم تحفظ التعديلات. أعد تحميل البيانات ثم حاول مرة أخرى.",
        "This record was changed or deleted by another user since it was read; your changes were not saved. "
        "Reload the data and try again.",
        sql);
}

// Passes no columns to compare, so the record is matched by its key alone. Only the database is
// changed; the cached row stays until something else removes it.
void Dataset::writeDelete(const Row& row) {
  std::string where;
  std::vector<Value> params;
  appendRowCheck(row, {}, where, params);
  std::string sql = "DELETE FROM " + quotedName(baseTable_) + " WHERE " + where;
  bool fresh = beginWrite();
  ExecResult e = conn_->exec(sql, params);
  endWrite(fresh, e.ok && e.affected > 0);
  if (!e.ok) throw DatasetError::Database(e.error, sql);
  if (e.affected == 0)
    throw DatasetConflict("تم تعديل هذا السجل أو حذفه من مستخدم آخر بعد قراءته، ولم يحذف. أعد تحميل البيانات.",
                          "This record was changed or deleted by another user since it was read; it was not "
                          "deleted. Reload the data.",
                          sql);
}

// Reads the current record again and updates its cached row in place. Without a usable key it
// falls back to refreshing the whole dataset.
void Dataset::RefreshRecord() {
  checkActive();
  checkBrowseMode();
  if (inMemory_) return;
  resolveTable();
  Row* row = currentRow();
  if (!row) return;
  if (!writable_) {
    Refresh();
    return;
  }
  // The dataset's own statement narrowed to this record's key.
  std::vector<Value> params = params_;
  // The statement's own marks come first in the final text, so its parameters are copied before
  // the key values are added.
  std::string where;
  for (size_t k = 0; k < keySlots_.size(); ++k) {
    if (!where.empty()) where += " AND ";
    where += "q." + quotedName(keyFields_[k]) + " = ?";
    params.push_back(row->v[static_cast<size_t>(keySlots_[k])]);
  }
  // A ';' cannot stand inside the sub-select. "SELECT * FROM Items;" becomes "SELECT * FROM
  // (SELECT * FROM Items) q WHERE q.Id = ?".
  std::string stmt = sql_;
  while (!stmt.empty() && (stmt.back() == ';' || std::isspace(static_cast<unsigned char>(stmt.back())))) stmt.pop_back();
  std::string sql = "SELECT * FROM (" + stmt + ") q WHERE " + where;
  QueryResult r = conn_->query(sql, params);
  if (!r.ok) throw DatasetError::Database(r.error, sql);
  // Also empty when the record still exists but no longer meets the statement's own WHERE.
  if (r.rows.empty()) {
    // Gone from the database: gone from the cache.
    removeRow(row);
    // The cursor keeps its index and so shows the following row. With three rows and the cursor at
    // 2, it moves to 1; when no row is left it becomes -1.
    if (cur_ >= static_cast<int>(view_.size())) cur_ = static_cast<int>(view_.size()) - 1;
    bof_ = cur_ <= 0;
    eof_ = view_.empty();
    notify(DataEvent::DatasetChanged);
    afterScrollNotify();
    return;
  }
  // Must come before the values are overwritten, so that a rollback can put the old ones back.
  keepValues(*row);
  for (size_t c = 0; c < r.columns.size(); ++c) {
    Field* f = FindField(r.columns[c]);
    if (!f || f->IsCalculated()) continue;
    Value& slot = row->v[static_cast<size_t>(f->column_)];
    slot = r.rows[0][c];
    if (f->DataType() == FieldType::Currency) NormalizeMoney(slot);
  }
  // Calculated fields were worked out from the old values and have to be computed again.
  row->calcDone = false;
  notify(DataEvent::RecordChanged);
}

}  // namespace db
