#pragma once
// A step of a move between databases that a database refused. The database's own words go
// to the operation log; the person reads, in both languages, which step failed, whether it
// was stopped for taking longer than the answer limit allows or for a database that did not
// answer, and where the details are.
#include <string>

#include "foundation/migration/TableCopy.h"
#include "foundation/schema/Outcome.h"

namespace migration {

schema::Outcome StepFailed(std::string arabic, std::string english, const std::string& databaseText,
                           const LogFn& log);

}  // namespace migration
