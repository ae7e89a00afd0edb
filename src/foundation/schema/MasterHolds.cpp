#include "foundation/schema/MasterHolds.h"

#include <algorithm>
#include <cctype>

#include "platform/db/Connection.h"
#include "platform/db/MissingRecord.h"

namespace schema {
namespace {

bool SameCI(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool NamesNothing(const db::Value& v) {
  if (v.isNull()) return true;
  if (v.isText()) {
    const std::string s = v.AsString();
    return s.find_first_not_of(' ') == std::string::npos || s == "0";
  }
  // 0 and the negative numbers stand for "none" or "every one" (a company-wide setting's
  // user -1), never for a record.
  return v.AsInteger() <= 0;
}

std::string Lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

bool LockForDeletion(db::Connection& conn, std::string_view table, std::string_view keyColumn, const db::Value& id,
                     std::string& error) {
  if (!conn.beginUnit()) {
    error = conn.lastError();
    return false;
  }
  // SQLite: the unit holds the database's write lock from its start.
  if (conn.kind() != db::Kind::Postgres) return true;
  const std::string key(keyColumn);
  if (!conn.lockWithNext("SELECT " + key + " FROM " + std::string(table) + " WHERE " + key + " = ? FOR UPDATE", {id})) {
    error = conn.lastError();
    return false;
  }
  return true;
}

std::vector<NamedRecord> RecordsNamedBy(std::string_view table,
                                        const std::function<std::optional<db::Value>(const std::string&)>& valueOf) {
  std::vector<NamedRecord> out;
  for (const ColumnReference& r : ColumnReferences()) {
    if (r.kind != ReferenceKind::Names || r.setting != 0 || !SameCI(r.table, table)) continue;
    const std::optional<db::Value> v = valueOf(r.column);
    if (!v || NamesNothing(*v)) continue;
    const bool known = std::any_of(out.begin(), out.end(), [&](const NamedRecord& n) {
      return SameCI(n.master, r.master) && n.id.AsString() == v->AsString();
    });
    if (!known) out.push_back({r.master, *v});
  }
  return out;
}

bool NamedRecordsHold::Hold(db::Connection& conn, std::vector<NamedRecord> records, std::string& error) {
  Clear();
  // Only records whose key the schema declares can be held.
  std::erase_if(records, [](const NamedRecord& r) { return !KeyColumnOf(r.master); });
  if (records.empty()) return true;
  std::sort(records.begin(), records.end(), [](const NamedRecord& a, const NamedRecord& b) {
    const std::string ma = Lower(a.master), mb = Lower(b.master);
    if (ma != mb) return ma < mb;
    if (!a.id.isText() && !b.id.isText()) return a.id.AsInteger() < b.id.AsInteger();
    return a.id.AsString() < b.id.AsString();
  });
  if (!conn.beginUnit()) {
    error = conn.lastError();
    return false;
  }
  // One statement for every record of the row: each found and held by its key, in order,
  // and counted. The lock lets other saves hold the record too and its columns other than
  // the key change; it keeps the row from being deleted until this unit ends.
  const bool pg = conn.kind() == db::Kind::Postgres;
  std::string with, select;
  db::Params params;
  for (size_t i = 0; i < records.size(); ++i) {
    const std::string key = *KeyColumnOf(records[i].master), name = "h" + std::to_string(i);
    with += (i ? ", " : "WITH ") + name + " AS (SELECT " + key + " FROM " + records[i].master + " WHERE " + key +
            " = ?" + (pg ? " FOR KEY SHARE" : "") + ")";
    select += (i ? ", " : " SELECT ") + std::string("(SELECT COUNT(*) FROM ") + name + ")";
    params.push_back(records[i].id);
  }
  read_ = conn.queryWithNext(with + select, params);
  records_ = std::move(records);
  return true;
}

std::optional<NamedRecord> NamedRecordsHold::Missing(std::string& error) {
  if (!read_) return std::nullopt;
  const std::shared_ptr<db::LaterRead> read = std::exchange(read_, nullptr);
  const std::vector<NamedRecord> records = std::exchange(records_, {});
  const db::QueryResult& r = read->result();
  if (!r.ok) {
    error = r.error;
    return std::nullopt;
  }
  if (r.rows.empty()) {
    error = "The records a row names could not be read.";
    return std::nullopt;
  }
  for (size_t i = 0; i < records.size() && i < r.rows[0].size(); ++i)
    if (r.rows[0][i].AsInteger() == 0) return records[i];
  return std::nullopt;
}

void NamedRecordsHold::Clear() {
  if (read_ && read_->queued()) read_->withdraw();
  read_.reset();
  records_.clear();
}

TableTitle GoneSentence(const NamedRecord& record) {
  const TableTitle word = RecordWordOf(record.master);
  const db::MissingRecordWords s =
      db::DeletedRecordSentence({word.arabic, word.feminine, word.english}, record.id.AsString());
  return {s.arabic, s.english};
}

}  // namespace schema
