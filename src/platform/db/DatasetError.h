#pragma once
// Errors a Dataset reports by exception (the UI shows them to the user).

#include <exception>
#include <stdexcept>
#include <string>

namespace db {

// A refused or failed dataset operation. Carries the text in both languages
// (database errors carry the database's own text in both) and, for failed
// statements, the SQL that failed.
class DatasetError : public std::runtime_error {
 public:
  DatasetError(std::string arabic, std::string english, std::string sql = {})
      : std::runtime_error(english), arabic_(std::move(arabic)), english_(std::move(english)), sql_(std::move(sql)) {}

  const std::string& arabic() const { return arabic_; }
  const std::string& english() const { return english_; }
  const std::string& message(bool arabic) const { return arabic ? arabic_ : english_; }
  const std::string& sql() const { return sql_; }
  // The database refused a statement: the text is the database's own (the same in both
  // languages, possibly empty), for the log and never for a user.
  static DatasetError Database(const std::string& error, std::string sql) {
    DatasetError e(error, error, std::move(sql));
    e.database_ = true;
    return e;
  }
  bool fromDatabase() const { return database_; }

 private:
  std::string arabic_, english_, sql_;
  bool database_ = false;
};

// A value refused for one field: not of the field's type, or refused by the field's own
// check (a date that does not exist). Carries the field and the text as typed so a control
// can name the field by its caption on the screen; the plain texts name it by its label.
class FieldValueError : public DatasetError {
 public:
  FieldValueError(std::string field, std::string typed, std::string reasonArabic, std::string reasonEnglish)
      : DatasetError(Compose(field, typed, reasonArabic, true), Compose(field, typed, reasonEnglish, false)),
        field_(std::move(field)), typed_(std::move(typed)), reasonA_(std::move(reasonArabic)),
        reasonE_(std::move(reasonEnglish)) {}

  const std::string& field() const { return field_; }
  const std::string& typed() const { return typed_; }
  // The message naming the field by caption (the Arabic one when arabic): the reason when the
  // field's check gave one, else that the typed text is no valid value.
  std::string named(const std::string& caption, bool arabic) const {
    return Compose(caption, typed_, arabic ? reasonA_ : reasonE_, arabic);
  }

 private:
  static std::string Compose(const std::string& caption, const std::string& typed, const std::string& reason,
                             bool arabic) {
    if (!reason.empty()) return caption + ": " + reason + " ('" + typed + "')";
    return arabic ? "'" + typed + "' ليست قيمة صحيحة لـ «" + caption + "»."
                  : "'" + typed + "' is not a valid value for '" + caption + "'.";
  }
  std::string field_, typed_, reasonA_, reasonE_;
};

// A value past what its field can hold: its own figures (an amount beyond the money range,
// a number too long for its column) or the figures it makes in the record (a quantity whose
// total no amount can hold). Refused as a value of the field that was set.
class FieldPastLimit : public FieldValueError {
 public:
  using FieldValueError::FieldValueError;
  // Refused for what it makes: the record's own fields stayed within their limits.
  static FieldPastLimit Derived(std::string field, std::string typed) {
    return FieldPastLimit(std::move(field), std::move(typed), "الرقم أكبر من أن تُحسب به مبالغ السطر.",
                          "The number is too large: the amounts it makes pass what can be kept.");
  }
};

// Arithmetic on amounts whose result passes what money can hold: a price times a quantity,
// a sum. Refused, never wrapped or clipped.
class AmountOverflow : public DatasetError {
 public:
  using DatasetError::DatasetError;
};

// The record changed in the database since it was read: the update or delete
// was refused and nothing was written.
class DatasetConflict : public DatasetError {
 public:
  using DatasetError::DatasetError;
};

// A silent refusal: the operation is cancelled and nothing is shown. The
// dataset guards throw it by default; the UI layer may install its own abort.
class DatasetAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "operation aborted"; }
};

}  // namespace db
