// The converters that read dataset fields.
#include "foundation/routines/Converters.h"

#include <limits>

#include "foundation/library/StringRoutines.h"
#include "platform/db/Field.h"

namespace {

// A number outside the int range becomes 0, not the nearest limit: 3000000000 gives 0, not
// 2147483647.
int ClampInt(long long n) {
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(n);
}

// Only blanks and tabs are cut, so line breaks at either end stay; a text of nothing else gives an
// empty one.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

int FieldAsInt(const db::Field* Field, bool UseOld) {
  if (!Field) return 0;
  try {
    // Taken before the null check, which concerns the current value: a field emptied by the edit
    // can still give its old number.
    if (UseOld) return ClampInt(StrToIntDef0(Field->OldValue().AsString()));
    if (Field->IsNull()) return 0;
    return ClampInt(Field->AsInteger());
  } catch (...) {
    return 0;
  }
}

std::string FieldAsIntStr(const db::Field* Field) {
  if (!Field) return "0";
  try {
    if (Field->IsNull()) return "0";
    return std::to_string(ClampInt(Field->AsInteger()));
  } catch (...) {
    return "0";
  }
}

std::string FieldAsTrimStr(const db::Field* Field) {
  if (!Field) return {};
  try {
    if (Field->IsNull()) return {};
    return Trim(Field->AsString());
  } catch (...) {
    return {};
  }
}

std::string FieldAsStrDef0(const db::Field* Field) {
  if (!Field) return "0";
  try {
    // No null check here: the field's own text decides, and a text that is not empty is returned
    // untrimmed.
    std::string s = Field->AsString();
    return IsEmptyStr(s) ? std::string("0") : s;
  } catch (...) {
    return "0";
  }
}

bool FieldAsBool(const db::Field* Field) {
  if (!Field) return false;
  try {
    if (Field->IsNull()) return false;
    return Field->AsBoolean();
  } catch (...) {
    return false;
  }
}

Currency FieldAsCurr(const db::Field* Field, bool UseOld) {
  if (!Field) return Currency{};
  try {
    // As in FieldAsInt, the old value is read before the current one is tested for null.
    if (UseOld) return VarToCurr(Field->OldValue());
    if (Field->IsNull()) return Currency{};
    return Field->AsCurrency();
  } catch (...) {
    return Currency{};
  }
}

std::string FieldAsCurrStr(const db::Field* Field) {
  if (!Field) return "0";
  try {
    if (Field->IsNull()) return "0";
    // FieldAsCurr catches its own failures, so a failed read there gives the text of a zero
    // Currency, not the "0" below.
    return FieldAsCurr(Field, false).toString();
  } catch (...) {
    return "0";
  }
}
