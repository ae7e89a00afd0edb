#pragma once
// A document's header or line names records (its store, vendor, customer, item, unit, user):
// a save holds the ones it names anew, so that a deletion of one of them and the save
// cannot both go through (see foundation/schema/MasterHolds.h).
#include <string>

#include "foundation/schema/MasterHolds.h"

namespace db {
class Dataset;
}
namespace ui {
class Form;
}

namespace documents {

// Before the row of `table` shown by `row` is written: holds the records it names that the
// stored row does not name yet (all of them for a new row), sent with the unit's next
// statement. Refuses the event when the unit cannot begin.
void HoldNamedRecords(const db::Dataset& row, const std::string& table, schema::NamedRecordsHold& hold,
                      ui::Form* owner);
// Once the row is written: refuses the event in the session's language when a record it
// names was deleted meanwhile (the unit of work rolls back, nothing is saved).
void RefuseIfNamedGone(schema::NamedRecordsHold& hold, ui::Form* owner);

}  // namespace documents
