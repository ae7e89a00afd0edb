/*
 * Tests for null before converting, so a null field or value counts as zero in a calculation
 * whatever the conversion itself would give.
 */
#include "platform/db/FieldReads.h"

#include "platform/db/Field.h"
#include "platform/db/Value.h"

namespace db {

int FieldInt(const Field& f) { return f.IsNull() ? 0 : static_cast<int>(f.AsInteger()); }
Currency FieldMoney(const Field& f) { return f.IsNull() ? Currency{} : f.AsCurrency(); }
int ValueInt(const Value& v) { return v.isNull() ? 0 : static_cast<int>(v.AsInteger()); }
Currency ValueMoney(const Value& v) { return v.isNull() ? Currency{} : v.AsCurrency(); }

}  // namespace db
