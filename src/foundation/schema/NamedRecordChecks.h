#pragma once
// The named-record checks: a row written into a table whose columns name master records (an
// item, a unit, a store, a customer, a vendor, a terminal, a user) is refused when a record
// it names anew was deleted, whichever screen, conversion, import or link wrote it.
//
// A deletion of a master record notes its table and number in Deleted_records (and making a
// record of that number again takes the note away); the checks are triggers after each
// insert into a naming table, and after each update of a naming column that changes it,
// made from the schema's "names" lines (see MasterReferences.h). A value naming nothing
// (null, blank, 0, negative) is let through, and so is a number that never had a record:
// rows carried from older databases may name such numbers, and refusing them would stop the
// work of a pharmacy over a record nobody deleted.
//
// On PostgreSQL the check holds the record it finds (FOR KEY SHARE) until the writing unit
// ends, so a deletion of the record and the write cannot both go through: the deletion's
// lock (see MasterHolds.h) makes one wait for the other, and the one that waited finds the
// row naming the record, or the record deleted. On SQLite the unit's write lock puts them
// one after the other. The refusal's text carries what the user reads (see
// platform/db/MissingRecord.h).
#include <functional>
#include <string>
#include <vector>

#include "platform/db/Dialect.h"

namespace db {
class Connection;
}

namespace schema {

inline constexpr const char* kDeletedRecordsTable = "Deleted_records";

// Drop-if-exists and create statements of every check and note for one engine.
std::vector<std::string> NamedRecordCheckStatements(db::Kind kind);
// Only the drops (a copy of another database's rows, an upgrade's own moves of data, run
// without the checks and make them again at the end). A table for which `exists` answers
// false is left out (an old database may lack it).
std::vector<std::string> NamedRecordCheckDrops(db::Kind kind,
                                               const std::function<bool(const std::string&)>& exists = {});

// False when the table of deleted records or a check is missing, or a check is one an older
// version made: the upgrade makes them.
bool NamedRecordChecksCurrent(db::Connection& conn);

}  // namespace schema
