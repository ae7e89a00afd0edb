#pragma once
// A field's or a value's number as screens read it into their calculations: null reads 0.
// The arguments are db types, so a caller names these without the namespace.
#include "platform/db/Money.h"

namespace db {

class Field;
class Value;

// The current record's value of the field as an int; null reads 0.
int FieldInt(const Field& f);
// The current record's value of the field as money; null reads 0.
Currency FieldMoney(const Field& f);
// The value as an int; null reads 0.
int ValueInt(const Value& v);
// The value as money; null reads 0.
Currency ValueMoney(const Value& v);

}  // namespace db
