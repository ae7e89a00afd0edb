#include "frame/documents/LineTotals.h"

#include <algorithm>

#include "foundation/routines/Messages.h"
#include "foundation/schema/LineVersions.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"

namespace {

// Qty * (A + B - C - D): the same terms in the same order as the line's own share below,
// so the sums moved line by line are the sums the statement reads.
std::string sumSql(const std::string& qty, const TLineSum& s) {
  std::string terms = s.Plus.empty() ? "0" : "";
  for (const std::string& p : s.Plus) terms += (terms.empty() ? "" : " + ") + p;
  for (const std::string& m : s.Minus) terms += " - " + m;
  return "COALESCE(SUM(" + qty + " * (" + terms + ")), 0)";
}

// A writer as the keeper keeps it: its text, empty for none.
std::string WriterText(const db::Value& v) { return v.isNull() ? std::string() : v.AsString(); }

}  // namespace

TLineTotalsKeeper::TLineTotalsKeeper(std::string lineTable, std::vector<TLineSum> sums,
                                     std::vector<std::string> rowKey, std::string qtyField)
    : table_(std::move(lineTable)), qty_(std::move(qtyField)), sums_(std::move(sums)), rowKey_(std::move(rowKey)) {
  std::string select = "SELECT COUNT(*)";
  for (const TLineSum& s : sums_) select += ", " + sumSql(qty_, s);
  const std::string from = " FROM " + table_ + " WHERE ";
  sql_ = select + from;
  auto use = [&](const std::string& c) {
    if (std::find(columns_.begin(), columns_.end(), c) == columns_.end()) columns_.push_back(c);
  };
  use(qty_);
  for (const TLineSum& s : sums_) {
    for (const std::string& p : s.Plus) use(p);
    for (const std::string& m : s.Minus) use(m);
  }
  rowSql_ = "SELECT ";
  for (std::size_t i = 0; i < columns_.size(); ++i) rowSql_ += (i ? ", " : "") + columns_[i];
  rowSql_ += " FROM " + table_ + " WHERE ";
  for (std::size_t i = 0; i < rowKey_.size(); ++i) rowSql_ += (i ? " AND " : "") + rowKey_[i] + " = ?";

  hasVersions_ = schema::HasLineVersions(table_) && rowKey_.size() == 4 &&
                 db::AsciiLower(rowKey_[0]) == "store_id" && db::AsciiLower(rowKey_[1]) == "trans_type" &&
                 db::AsciiLower(rowKey_[2]) == "trans_id";
  if (!hasVersions_) return;
  // By the document's key. A writer later than every transaction this one can know of
  // (a row brought from another database) is no writer: the next real one differs from it.
  const std::string document = " FROM " + std::string(schema::kLineVersionsTable) + " WHERE Tbl = '" +
                               db::AsciiLower(table_) + "' AND Store_id = ? AND Trans_type = ? AND Trans_id = ?)";
  const std::string writer =
      "(SELECT CASE WHEN Writer < pg_snapshot_xmax(pg_current_snapshot())::text::bigint OR "
      "Writer = pg_current_xact_id_if_assigned()::text::bigint THEN Writer::text END" + document;
  const std::string before = "(SELECT Before_writer::text" + document;
  const std::string mine = "pg_current_xact_id_if_assigned()::text";
  versionSql_ = select + ", " + writer + from;
  // Not a column: the lines are summed only when the writer changed.
  keptWhere_ = " AND " + writer + " IS DISTINCT FROM CAST(? AS TEXT)";
  std::string line, on;
  for (std::size_t i = 0; i < columns_.size(); ++i) line += ", l." + columns_[i];
  for (std::size_t i = 0; i < rowKey_.size(); ++i) on += (i ? " AND l." : "l.") + rowKey_[i] + " = ?";
  const std::string row = " FROM (SELECT 1) AS one LEFT JOIN " + table_ + " l ON " + on;
  beforeSql_ = "SELECT " + writer + line + row;
  afterSql_ = "SELECT " + writer + ", " + before + ", " + mine + line + row;
  afterDeleteSql_ = "SELECT " + writer + ", " + before + ", " + mine;
}

bool TLineTotalsKeeper::versioned(db::Connection& c) const { return hasVersions_ && c.kind() == db::Kind::Postgres; }

db::Params TLineTotalsKeeper::documentParams(const TDocumentKey& key) {
  db::Params p;
  p.emplace_back(key.Store_id);
  p.emplace_back(key.Trans_type);
  p.emplace_back(key.Trans_id);
  return p;
}

bool TLineTotalsKeeper::kept(db::Connection& c, const TDocumentKey& key) const {
  return valid_ && writerKnown_ && versioned(c) && conn_ == &c && key_ == key &&
         c.tableWriteCount(table_) == writes_;
}

void TLineTotalsKeeper::readTotals(const std::vector<db::Value>& row) {
  count_ = row[0].AsInteger();
  totals_.Any = count_ > 0;
  totals_.Sums.assign(sums_.size(), 0.0);
  for (std::size_t i = 0; i < sums_.size(); ++i) totals_.Sums[i] = row[i + 1].AsFloat();
}

std::uint64_t TLineTotalsKeeper::untold(db::Connection& c) {
  // A name no statement writes counts only the writes of no known table.
  return c.tableWriteCount("");
}

bool TLineTotalsKeeper::current(db::Connection& c, const TDocumentKey& key) const {
  if (!valid_ || conn_ != &c || key_ != key || others_ != c.othersVersion()) return false;
  const std::uint64_t writes = c.tableWriteCount(table_);
  if (writes == writes_) return true;
  // Inside the header's save: read in the window, and only untold writes since.
  return held_ && heldLevel_ == c.transactionLevel() && untold_ >= heldUntold_ &&
         writes - untold(c) == writes_ - untold_;
}

void TLineTotalsKeeper::HoldThroughUntoldWrites(db::Connection& c) {
  held_ = true;
  heldUntold_ = untold(c);
  heldLevel_ = c.transactionLevel();
}

const TLineTotals& TLineTotalsKeeper::Totals(db::Connection& c, const TDocumentKey& key, const std::string& where,
                                             const db::Params& params) {
  if (current(c, key)) return totals_;
  // Taken before the read: a commit of another connection after it is seen next time.
  const std::uint64_t others = c.othersVersion();
  if (versioned(c)) {
    db::Params p = documentParams(key);
    p.insert(p.end(), params.begin(), params.end());
    std::string sql = versionSql_ + where;
    const bool wasKept = kept(c, key);
    if (wasKept) {
      sql += keptWhere_;
      const db::Params k = documentParams(key);
      p.insert(p.end(), k.begin(), k.end());
      p.push_back(writer_.empty() ? db::Value() : db::Value(writer_));
    }
    valid_ = false;
    const auto r = c.query(sql, p);
    if (!r || r.empty()) RaiseDatabaseError(r.error, sql);
    const std::string writer = WriterText(r.rows[0][1 + sums_.size()]);
    // The same writer: the lines were not summed, and the totals held stay.
    if (!wasKept || writer != writer_) readTotals(r.rows[0]);
    writer_ = writer;
    writerKnown_ = true;
  } else {
    valid_ = false;
    writerKnown_ = false;
    const auto r = c.query(sql_ + where, params);
    if (!r || r.empty()) RaiseDatabaseError(r.error, sql_ + where);
    readTotals(r.rows[0]);
  }
  others_ = others;
  valid_ = true;
  conn_ = &c;
  key_ = key;
  writes_ = c.tableWriteCount(table_);
  untold_ = untold(c);
  return totals_;
}

bool TLineTotalsKeeper::storedContributions(db::Connection& c, const db::Params& row, std::vector<double>& out) const {
  out.assign(sums_.size(), 0.0);
  const auto r = c.query(rowSql_, row);
  if (!r) return false;
  if (r.empty()) return true;
  contributions(r.rows[0], 0, out);
  return true;
}

void TLineTotalsKeeper::contributions(const std::vector<db::Value>& row, std::size_t first,
                                      std::vector<double>& out) const {
  out.assign(sums_.size(), 0.0);
  const db::Value* v = row.data() + first;
  auto at = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(columns_.begin(), columns_.end(), name) - columns_.begin());
  };
  for (std::size_t i = 0; i < sums_.size(); ++i) {
    // A null anywhere makes the line's product null, which SUM leaves out. So does a line
    // there is none of (all its columns null).
    bool isNull = v[0].isNull();
    double terms = 0.0;
    for (const std::string& p : sums_[i].Plus) {
      const db::Value& x = v[at(p)];
      isNull = isNull || x.isNull();
      terms += x.isNull() ? 0.0 : x.AsFloat();
    }
    for (const std::string& m : sums_[i].Minus) {
      const db::Value& x = v[at(m)];
      isNull = isNull || x.isNull();
      terms -= x.isNull() ? 0.0 : x.AsFloat();
    }
    out[i] = isNull ? 0.0 : v[0].AsFloat() * terms;
  }
}

void TLineTotalsKeeper::BeforeLineWrite(db::Connection& c, const TDocumentKey& key, const db::Params& storedRow,
                                        bool inserting, bool deleting) {
  pending_.active = false;
  pending_.beforeRead.reset();
  pending_.afterRead.reset();
  if (rowKey_.empty()) return;
  const bool now = current(c, key);
  if (!now && !kept(c, key)) return;
  pending_.key = key;
  pending_.writes = c.tableWriteCount(table_);
  pending_.deleting = deleting;
  pending_.countDelta = inserting ? 1 : deleting ? -1 : 0;
  if (!now) {
    // Kept from an earlier unit of work. The read after the write tells whether anyone
    // else wrote the lines since the totals were read (the writer before this transaction
    // is still theirs); before it, a new line needs no read, and a stored one is read with
    // the writer, which must still be the one the totals hold. That read goes with the
    // next statement, before the write, and is looked at after it.
    const std::uint64_t others = c.othersVersion();
    if (inserting) {
      pending_.before.assign(sums_.size(), 0.0);
    } else {
      if (storedRow.size() != rowKey_.size()) return;
      db::Params p = documentParams(key);
      p.insert(p.end(), storedRow.begin(), storedRow.end());
      pending_.beforeRead = c.queryWithNext(beforeSql_, p);
      pending_.keptWriter = writer_;
    }
    others_ = others;
    pending_.active = true;
    return;
  }
  pending_.active = true;
  if (inserting) {
    pending_.before.assign(sums_.size(), 0.0);
  } else if (storedRow.size() != rowKey_.size() || !storedContributions(c, storedRow, pending_.before)) {
    pending_.active = false;
  }
}

bool TLineTotalsKeeper::takeBeforeRead() {
  const std::shared_ptr<db::LaterRead> read = std::move(pending_.beforeRead);
  if (!read) return true;
  const db::QueryResult& r = read->result();
  if (!r || r.empty()) return false;
  if (WriterText(r.rows[0][0]) != pending_.keptWriter) {
    valid_ = false;
    return false;
  }
  contributions(r.rows[0], 1, pending_.before);
  return true;
}

db::Params TLineTotalsKeeper::afterParams(const TDocumentKey& key, const db::Params& writtenRow) const {
  db::Params p = documentParams(key);
  const db::Params k = documentParams(key);
  p.insert(p.end(), k.begin(), k.end());
  if (!pending_.deleting) p.insert(p.end(), writtenRow.begin(), writtenRow.end());
  return p;
}

void TLineTotalsKeeper::LineWriteNext(db::Connection& c, const TDocumentKey& key, const db::Params& writtenRow) {
  pending_.afterRead.reset();
  if (!pending_.active || !versioned(c) || pending_.key != key) return;
  if (!pending_.deleting && writtenRow.size() != rowKey_.size()) return;
  pending_.afterParams = afterParams(key, writtenRow);
  pending_.afterRead = c.queryAfterNext(pending_.deleting ? afterDeleteSql_ : afterSql_, pending_.afterParams);
}

void TLineTotalsKeeper::AfterLineWrite(db::Connection& c, const TDocumentKey& key, const db::Params& writtenRow) {
  const std::shared_ptr<db::LaterRead> afterRead = std::move(pending_.afterRead);
  if (pending_.active && !takeBeforeRead()) pending_.active = false;
  // Moved only when the totals were current before the write and the line's own statement
  // is the only write of the line table since.
  bool moved = pending_.active && valid_ && conn_ == &c && key_ == key && pending_.key == key &&
               writes_ == pending_.writes && c.tableWriteCount(table_) == pending_.writes + 1 &&
               others_ == c.othersVersion();
  pending_.active = false;
  std::vector<double> after(sums_.size(), 0.0);
  if (moved && versioned(c)) {
    // The line again, with the writers: this transaction wrote the lines last, and the one
    // before it is the one the totals hold (or this one, which wrote them before).
    moved = pending_.deleting || writtenRow.size() == rowKey_.size();
    const db::Params p = afterParams(key, writtenRow);
    // The read sent with the write serves when nothing went after it and it read this line.
    const bool sentWith = afterRead && afterRead->result().ok && afterRead->sentAt() == c.statementsRun() &&
                          pending_.afterParams == p;
    const db::QueryResult r = !moved    ? db::QueryResult{}
                              : sentWith ? afterRead->result()
                                         : c.query(pending_.deleting ? afterDeleteSql_ : afterSql_, p);
    moved = moved && r.ok && !r.empty();
    if (moved) {
      const std::string writer = WriterText(r.rows[0][0]), before = WriterText(r.rows[0][1]),
                        mine = WriterText(r.rows[0][2]);
      moved = writerKnown_ && !mine.empty() && writer == mine && (before == writer_ || writer_ == mine);
      if (moved && !pending_.deleting) contributions(r.rows[0], 3, after);
      if (moved) writer_ = writer;
    }
  } else if (moved && !pending_.deleting) {
    moved = writtenRow.size() == rowKey_.size() && storedContributions(c, writtenRow, after);
  }
  if (!moved) {
    valid_ = false;
    return;
  }
  for (std::size_t i = 0; i < sums_.size(); ++i) totals_.Sums[i] += after[i] - pending_.before[i];
  count_ += pending_.countDelta;
  totals_.Any = count_ > 0;
  writes_ = c.tableWriteCount(table_);
  untold_ = untold(c);
}
