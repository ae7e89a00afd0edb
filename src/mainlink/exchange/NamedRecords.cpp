/*
 * Finds the first value in a row that names a master record the receiver lacks. The constructor
 * turns the schema's reference notes into a list of checks for one table, each tied to a column's
 * place in the row, and missing() walks that list through has(). has() looks first in the records
 * the package brings, then in the database. A database failure ends as "nothing missing" with
 * error_ set, so a caller must look at ok() before trusting an empty answer.
 */
#include "mainlink/exchange/NamedRecords.h"

#include "foundation/schema/MasterReferences.h"
#include "foundation/schema/NamedRecordChecks.h"
#include "mainlink/exchange/PackageTexts.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"

namespace exchange {
namespace {

// A value that names no record: null, blank, 0 or below (as the schema's checks read it).
bool NamesNothing(const db::Value& v, bool text) {
  if (v.isNull()) return true;
  if (text) {
    const std::string s = v.AsString();
    // Text is blank when it is empty or all spaces, so "  " and "0" name nothing while "00" is
    // still looked up.
    return s.find_first_not_of(' ') == std::string::npos || s == "0";
  }
  return v.AsInteger() <= 0;
}

}  // namespace

NamedRecords::NamedRecords(db::Connection& c, const std::string& table, const std::vector<std::string>& columns,
                           bool keep)
    : c_(c), keep_(keep) {
  for (const schema::ColumnReference& r : schema::ColumnReferences()) {
    if (r.setting != 0 || !db::SameName(r.table, table)) continue;
    if (r.kind != schema::ReferenceKind::Names && r.kind != schema::ReferenceKind::BelongsTo) continue;
    const std::optional<std::string> key = schema::KeyColumnOf(r.master);
    if (!key) continue;
    for (size_t i = 0; i < columns.size(); ++i)
      if (db::SameName(columns[i], r.column)) named_.push_back({i, columns[i], r.master, *key, r.text, db::AsciiLower(r.master)});
  }
}

bool NamedRecords::has(const Named& n, const db::Value& v) {
  const std::string value = v.AsString();
  if (brought_)
    if (const auto b = brought_->find(n.masterLower); b != brought_->end() && b->second.count(value))
      return true;
  if (keep_) {
    auto it = held_.find(n.master);
    if (it == held_.end()) {
      // The first row to need a master reads all its keys; later rows are answered from held_
      // without a query.
      const db::QueryResult r = c_.query("Select " + n.key + " From " + n.master);
      if (!r.ok) {
        error_ = r.error;
        // True only means "do not report this one": the value was never checked, and error_ tells
        // the caller so.
        return true;
      }
      std::unordered_set<std::string>& keys = held_[n.master];
      for (const auto& row : r.rows) keys.insert(row[0].AsString());
      it = held_.find(n.master);
    }
    return it->second.count(value) != 0;
  }
  const db::QueryResult r = c_.query("Select Count(*) From " + n.master + " Where " + n.key + " = ?",
                                     {v});
  if (!r.ok) {
    error_ = r.error;
    return true;
  }
  return r.scalar().AsInteger() != 0;
}

std::optional<NamedRecords::Missing> NamedRecords::missing(const db::Params& row) {
  for (const Named& n : named_) {
    if (n.index >= row.size() || NamesNothing(row[n.index], n.text)) continue;
    const std::string value = row[n.index].AsString();
    if (has(n, row[n.index])) continue;
    if (!error_.empty()) return std::nullopt;
    Missing m{n.master, n.column, value};
    const db::QueryResult d =
        c_.query(std::string("Select Count(*) From ") + schema::kDeletedRecordsTable + " Where Master = ? And Record_id = ?",
                 {n.master, value});
    // If this query fails the record still counts as missing, merely without the deleted note, and
    // error_ stays empty.
    m.deletedHere = d.ok && d.scalar().AsInteger() != 0;
    return m;
  }
  return std::nullopt;
}

std::string MissingRecordText(const NamedRecords::Missing& m, bool withWayOut, bool atMainStock) {
  const schema::TableTitle word = schema::RecordWordOf(m.master);
  if (atMainStock && !m.deletedHere) return text::MainStockLacks(word.arabic, word.english, m.value);
  return text::RecordMissing(word.arabic, word.feminine, word.english, m.value, m.deletedHere,
                             withWayOut ? text::DownloadAllItemsFirst() : text::TTextPair{});
}

}  // namespace exchange
