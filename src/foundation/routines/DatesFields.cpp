// Date parts of dataset fields.
#include "foundation/routines/Converters.h"
#include "foundation/routines/Dates.h"
#include "platform/db/Field.h"

namespace {

// IntToDate serves only as the check: a value it turns into 0 counts as no date, so year and month
// both come out 0.
int FieldDate(const db::Field& Field, bool UseOld) {
  const int value = FieldAsInt(&Field, UseOld);
  return IntToDate(value) != 0 ? value : 0;
}

}  // namespace

int FieldYear(const db::Field& Field, bool UseOld) { return FieldDate(Field, UseOld) / 10000; }

int FieldMonth(const db::Field& Field, bool UseOld) { return FieldDate(Field, UseOld) % 10000 / 100; }
