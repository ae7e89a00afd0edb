/*
 * Tests a field for emptiness through the text it displays.
 */
#include "foundation/library/FieldIsEmpty.h"

#include "foundation/library/StringRoutines.h"
#include "platform/db/Field.h"

bool FieldIsEmpty(const db::Field& field) { return IsEmptyStr(field.DisplayText()); }
