#pragma once
// The order the link reads a change log in. A change's P_Id is drawn when its row is
// written; on PostgreSQL a save still open can hold a lower P_Id than one that committed
// after it began, so a position of P_Ids could pass a change that commits later. The reader
// gives every change it finds committed and not yet numbered the next Seq_Id, in P_Id
// order, under the log's own lock, one reader at a time: a change that commits later is
// numbered later, after every number a package has taken. Packages carry and positions
// hold Seq_Ids. On SQLite, one writer at a time, the changes written there are numbered in
// P_Id order; a log moved from PostgreSQL keeps the numbers it had, whatever their P_Ids.
#include <string>

namespace db {
class Connection;
}

namespace exchange {

struct ChangeLogTable {
  const char* table;
};
inline constexpr ChangeLogTable kItemsLog{"Items_Log"};
inline constexpr ChangeLogTable kStockLog{"Items_Stock_Log"};

// What a reader saw of a log in one statement: the changes it saw are numbered before the
// ones it did not. Read it with SeenExpression() in the statement that reads the rows
// those changes moved.
struct SeenChanges {
  std::string marker;  // the statement's snapshot (PostgreSQL) or its highest P_Id (SQLite)
};
// A select-list expression giving the marker of the statement it is part of.
std::string SeenExpression(db::Connection& c, ChangeLogTable log);

// Numbers the committed changes that have none yet, inside the caller's unit (begun when
// none is open; the lock lasts until it ends). `lastSeen` receives the highest number of a
// change the reader saw (or of any numbered change, when `seen` is null): every change
// numbered at or below it was committed before the reader's statement, every later change
// is numbered above it. False with the database's words in `error`.
bool NumberCommittedChanges(db::Connection& c, ChangeLogTable log, const SeenChanges* seen, long long& lastSeen,
                            std::string& error);

// NumberCommittedChanges in a unit of its own, committed before it returns (in the caller's
// unit when one is open).
bool NumberChangesNow(db::Connection& c, ChangeLogTable log, long long& last, std::string& error);

// On PostgreSQL the lock NumberCommittedChanges takes, taken now in the caller's unit
// (begun when none is open) so that no other reader numbers changes between a statement
// read under it and the numbering after it. Nothing on SQLite, where the statement's
// marker already places every change.
bool HoldChangeNumbers(db::Connection& c, ChangeLogTable log, std::string& error);

}  // namespace exchange
