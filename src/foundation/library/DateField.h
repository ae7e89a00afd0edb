#pragma once
// The integer date field of the datasets: a yyyymmdd column shown and typed
// as day-month-year (see DateFieldText.h). A dataset field becomes a date
// field by binding its text events; the stored value stays a plain integer.
#include "foundation/library/DateInt.h"

#include <string>

namespace db {
class Dataset;
class Field;
}  // namespace db

struct Tx11DateField {
  // Shown text: "5-1-2024", empty for Null or 0. Typed text: parsed; a text
  // that is no date is refused with db::DatasetError (field and dataset state
  // unchanged); an empty typed text shows "Incorrect number." and clears it.
  static void Bind(db::Field& field);
  // An integer field added to an in-memory dataset and bound.
  static db::Field& Add(db::Dataset& dataset, const std::string& name);

  // Writing as text: the empty text sets Null, any other text is parsed.
  static void SetAsText(db::Field& field, const std::string& text);
  // Reading and writing as date-time (0 for Null or no real date).
  static TDateTime AsDateTime(const db::Field& field);
  static void SetAsDateTime(db::Field& field, TDateTime value);
};
