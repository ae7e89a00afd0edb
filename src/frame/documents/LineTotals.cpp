#include "frame/documents/LineTotals.h"

#include <algorithm>

#include "foundation/routines/Messages.h"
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

}  // namespace

TLineTotalsKeeper::TLineTotalsKeeper(std::string lineTable, std::vector<TLineSum> sums,
                                     std::vector<std::string> rowKey, std::string qtyField)
    : table_(std::move(lineTable)), qty_(std::move(qtyField)), sums_(std::move(sums)), rowKey_(std::move(rowKey)) {
  sql_ = "SELECT COUNT(*)";
  for (const TLineSum& s : sums_) sql_ += ", " + sumSql(qty_, s);
  sql_ += " FROM " + table_ + " WHERE ";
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
  valid_ = false;
  // Taken before the read: a commit of another connection after it is seen next time.
  others_ = c.othersVersion();
  const auto r = c.query(sql_ + where, params);
  if (!r || r.empty()) RaiseDatabaseError(r.error, sql_ + where);
  count_ = r.rows[0][0].AsInteger();
  totals_.Any = count_ > 0;
  totals_.Sums.assign(sums_.size(), 0.0);
  for (std::size_t i = 0; i < sums_.size(); ++i) totals_.Sums[i] = r.rows[0][i + 1].AsFloat();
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
  const std::vector<db::Value>& v = r.rows[0];
  auto at = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(columns_.begin(), columns_.end(), name) - columns_.begin());
  };
  for (std::size_t i = 0; i < sums_.size(); ++i) {
    // A null anywhere makes the line's product null, which SUM leaves out.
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
  return true;
}

void TLineTotalsKeeper::BeforeLineWrite(db::Connection& c, const TDocumentKey& key, const db::Params& storedRow,
                                        bool inserting, bool deleting) {
  pending_.active = !rowKey_.empty() && current(c, key);
  if (!pending_.active) return;
  pending_.key = key;
  pending_.writes = c.tableWriteCount(table_);
  pending_.deleting = deleting;
  pending_.countDelta = inserting ? 1 : deleting ? -1 : 0;
  if (inserting) {
    pending_.before.assign(sums_.size(), 0.0);
  } else if (storedRow.size() != rowKey_.size() || !storedContributions(c, storedRow, pending_.before)) {
    pending_.active = false;
  }
}

void TLineTotalsKeeper::AfterLineWrite(db::Connection& c, const TDocumentKey& key, const db::Params& writtenRow) {
  // Moved only when the totals were current before the write and the line's own statement
  // is the only write of the line table since.
  bool moved = pending_.active && valid_ && conn_ == &c && key_ == key && pending_.key == key &&
               writes_ == pending_.writes && c.tableWriteCount(table_) == pending_.writes + 1 &&
               others_ == c.othersVersion();
  pending_.active = false;
  std::vector<double> after(sums_.size(), 0.0);
  if (moved && !pending_.deleting)
    moved = writtenRow.size() == rowKey_.size() && storedContributions(c, writtenRow, after);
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
