#pragma once
// The declared sums over the stored lines of the current document (TDocumentDecl::LineSums),
// kept between saves. They are read by one statement when first asked for a document; after
// that each line save or delete of the screen moves them by what that line changed, the
// line read by its key before and after its write, so a save on a document of a thousand
// lines does not read the thousand lines again. They are read again whenever something
// else may have written the lines: another document, any other statement on the line table
// of this connection (the connection counts them), a unit of work or savepoint rolled back,
// a commit of another connection. SQLite tells of any other connection's commit; on
// PostgreSQL the document's row in Line_versions names the transaction that wrote its
// lines last, read with the statements the keeper makes anyway: the totals are kept while
// it is the one they were read or moved under (where a line table has no versions they are
// kept only inside one unit of work).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/documents/DocumentDecl.h"
#include "platform/db/Value.h"

namespace db {
class Connection;
class LaterRead;
}  // namespace db

struct TLineTotals {
  bool Any = false;          // the document has lines
  std::vector<double> Sums;  // one per declared sum, in their order
};

class TLineTotalsKeeper {
 public:
  // rowKey: the line table's key columns (document key and line number); empty when the
  // lines have no such key, and the totals are then read again after every line write.
  TLineTotalsKeeper(std::string lineTable, std::vector<TLineSum> sums, std::vector<std::string> rowKey,
                    std::string qtyField = "Qty");

  // The totals of document `key`, whose lines `where` (with `params`) selects.
  const TLineTotals& Totals(db::Connection& c, const TDocumentKey& key, const std::string& where,
                            const db::Params& params);
  // Before a line of document `key` is written: the stored line of that row key (none for
  // a line being inserted) is what the write takes away, if the totals are current.
  // Where the totals were kept from an earlier unit of work, that line is read with the
  // connection's next statement.
  void BeforeLineWrite(db::Connection& c, const TDocumentKey& key, const db::Params& storedRow, bool inserting,
                       bool deleting);
  // When the connection's next statement is that write: the read after it goes with it.
  void LineWriteNext(db::Connection& c, const TDocumentKey& key, const db::Params& writtenRow);
  // After that single write: the stored line of that row key is what it added (nothing
  // after a delete). When anything else wrote the line table meanwhile, the totals are read
  // again instead.
  void AfterLineWrite(db::Connection& c, const TDocumentKey& key, const db::Params& writtenRow);

  // While the frame saves the header after a line (from before its totals are recomputed to
  // after the save): totals read inside that window stay current through writes whose table
  // the connection cannot tell (the party ledgers' postings are single WITH statements, which
  // never write lines); any statement that names the line table, any write before the
  // window and a savepoint level other than the window's still make them read again.
  void HoldThroughUntoldWrites(db::Connection& c);
  void EndHold() { held_ = false; }

 private:
  // What the stored line of that row key adds to each sum (nothing when there is none);
  // false when it could not be read.
  bool storedContributions(db::Connection& c, const db::Params& row, std::vector<double>& out) const;
  // The line before the write, read with a later statement: its contributions, and whether
  // its writer is still the one the totals hold (false also when it could not be read).
  bool takeBeforeRead();
  db::Params afterParams(const TDocumentKey& key, const db::Params& writtenRow) const;
  // The same from a result row's columns from `first` on.
  void contributions(const std::vector<db::Value>& v, std::size_t first, std::vector<double>& out) const;
  bool current(db::Connection& c, const TDocumentKey& key) const;
  // Current but for other connections' commits, which the document's line version tells.
  bool kept(db::Connection& c, const TDocumentKey& key) const;
  bool versioned(db::Connection& c) const;
  static db::Params documentParams(const TDocumentKey& key);
  void readTotals(const std::vector<db::Value>& row);
  // The connection's writes of no table it can tell, rollbacks included.
  static std::uint64_t untold(db::Connection& c);

  std::string table_, qty_;
  std::vector<TLineSum> sums_;
  std::vector<std::string> rowKey_;
  std::string sql_;     // "SELECT COUNT(*), COALESCE(SUM(...), 0), ... FROM table WHERE "
  std::string rowSql_;  // the columns of the sums of one line, by its row key
  std::vector<std::string> columns_;  // rowSql_'s columns: the quantity, then the terms
  // With line versions: sql_ with the writer's text (by the document's key) after the
  // sums; the condition that sums only when the writer is not the one given; the writer
  // (and after a write, the writer before it and this transaction) ahead of a line's
  // columns by its row key.
  bool hasVersions_ = false;
  std::string versionSql_, keptWhere_, beforeSql_, afterSql_, afterDeleteSql_;
  bool writerKnown_ = false;
  std::string writer_;  // empty: none
  // What the totals hold and what they were read or moved under.
  bool valid_ = false;
  const db::Connection* conn_ = nullptr;
  TDocumentKey key_;
  std::uint64_t writes_ = 0;
  std::uint64_t untold_ = 0;      // untold(c) when the totals were read or moved
  bool held_ = false;             // see HoldThroughUntoldWrites
  std::uint64_t heldUntold_ = 0;  // untold(c) when the window opened
  int heldLevel_ = 0;             // and the connection's savepoint level then
  std::uint64_t others_ = 0;  // the connection's othersVersion()
  std::int64_t count_ = 0;
  TLineTotals totals_;
  // The line write in progress.
  struct TPending {
    bool active = false;
    TDocumentKey key;
    std::uint64_t writes = 0;
    std::int64_t countDelta = 0;
    bool deleting = false;
    std::vector<double> before;
    // The reads sent with other statements: the line before the write (with the writer the
    // totals held then) and after it (with its values).
    std::shared_ptr<db::LaterRead> beforeRead, afterRead;
    std::string keptWriter;
    db::Params afterParams;
  } pending_;
};
