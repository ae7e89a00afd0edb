/*
 * Connects integer dataset fields to the date text parser and formatter. Bind installs the events
 * for shown and typed text, while SetAsText writes text from code. Both send non-empty text
 * through storeParsed, so a number reaches the field only after parsing has succeeded.
 */
#include "foundation/library/DateField.h"

#include "foundation/library/DateFieldText.h"
#include "foundation/library/LibraryDialogs.h"
#include "platform/db/Dataset.h"
#include "platform/db/DatasetError.h"

namespace {

// Stores a parsed, non-empty text or refuses it before anything changes.
void storeParsed(db::Field& field, const DateFieldParse& parsed, const std::string& text) {
  if (parsed.status == DateFieldParse::Status::Invalid)
    throw db::FieldValueError(field.Label(), text, parsed.errorArabic, parsed.errorEnglish);
  field.setAsInteger(parsed.value);
}

}  // namespace

void Tx11DateField::Bind(db::Field& field) {
  field.OnGetText = [](const db::Field& f) {
    return f.IsNull() ? std::string() : FormatDateFieldText(static_cast<int>(f.AsInteger()));
  };
  field.OnSetText = [](db::Field& f, const std::string& text) {
    DateFieldParse parsed = ParseDateFieldText(text);
    // Empty typed text is reported and still clears the field, whereas SetAsText clears it without
    // a message.
    if (parsed.status == DateFieldParse::Status::Empty) {
      LibraryShowError(IncorrectNumberText());
      f.Clear();
      return;
    }
    storeParsed(f, parsed, text);
  };
}

db::Field& Tx11DateField::Add(db::Dataset& dataset, const std::string& name) {
  db::Field& field = dataset.AddField(name, db::FieldType::Integer);
  Bind(field);
  return field;
}

void Tx11DateField::SetAsText(db::Field& field, const std::string& text) {
  DateFieldParse parsed = ParseDateFieldText(text);
  if (parsed.status == DateFieldParse::Status::Empty) {
    field.Clear();
    return;
  }
  storeParsed(field, parsed, text);
}

TDateTime Tx11DateField::AsDateTime(const db::Field& field) {
  return field.IsNull() ? 0 : IntToDate(static_cast<int>(field.AsInteger()));
}

// The time part is dropped, and a value not above 0 is stored as the integer 0, not as Null.
void Tx11DateField::SetAsDateTime(db::Field& field, TDateTime value) { field.setAsInteger(DateToInt(value)); }
