#pragma once
namespace db {
class Field;
}

// True when the field's shown text is empty once blanks are trimmed.
bool FieldIsEmpty(const db::Field& field);
