/*
 * Tells whether an edit leaves a row's chosen fields as stored, and gives the signed amount each
 * posting call moves.
 */
#include "frame/documents/PostingDifference.h"

#include "foundation/routines/Converters.h"
#include "platform/db/Dataset.h"

namespace documents {

bool KeepsStored(const db::Dataset& ds, std::initializer_list<const char*> fields) {
  // An inserted row has no stored values to keep.
  if (ds.State() != db::DatasetState::Edit) return false;
  for (const char* name : fields) {
    const db::Field& f = ds.FieldByName(name);
    if (f.OldValue() != f.AsValue()) return false;
  }
  return true;
}

bool KeepsStockRow(const db::Dataset& line) {
  return KeepsStored(line, {"Store_id", "Item_id", "Batch_id", "Exp_date", "Trans_date"});
}

Currency PostedChange(const db::Dataset& ds, const char* field, bool takeBack, bool difference) {
  const db::Field& f = ds.FieldByName(field);
  if (takeBack) return difference ? Currency{} : -FieldAsCurr(f, true);
  // Stored 10, now 6: the calls move -10 and 6, or with difference 0 and -4.
  return difference ? FieldAsCurr(f, false) - FieldAsCurr(f, true) : FieldAsCurr(f, false);
}

}  // namespace documents
