#pragma once
// The mark of a PostgreSQL database a move is filling. The move makes its new database with
// this mark as the database's comment and takes it away in the unit that commits the copy:
// a database that bears it holds nothing but the empty schema a move made before it was cut
// off (the server stopped, the program killed), never data of anybody's. Such a database is
// the move's own to drop when the move, or a creation, is done again under its name.
#include <string>

#include "foundation/migration/TableCopy.h"
#include "foundation/schema/ConnectionSettings.h"
#include "foundation/schema/Outcome.h"

namespace db {
class Connection;
}

namespace migration {

inline constexpr const char* kBeingMovedInto = "Kestrum: a move into this database has not finished";

// A database of a name as a new database would find it.
enum class NewDatabaseName {
  Free,            // absent, or without a single table (an unfinished creation's)
  UnfinishedMove,  // marked, and not a database of this program that could be worked in
  Taken,           // holds data
  Unknown,         // the server did not answer (the reason in error)
};
NewDatabaseName StateOfNewDatabaseName(const schema::TMMConnectionSettings& server, const std::string& name,
                                       std::string& error);

// Makes the name free of what a cut move left: drops the database when it is an unfinished
// move's; any other state is left as it is. A failed drop is answered.
schema::Outcome DropUnfinishedMove(const schema::TMMConnectionSettings& server, const std::string& name,
                                   const LogFn& log);

// In the copy's unit on the new database: takes the mark away, so that it goes exactly when
// the copy is committed.
schema::Outcome ClearMoveMark(db::Connection& target);

}  // namespace migration
