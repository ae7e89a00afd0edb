#pragma once
// The data a report reads: a named table of rows. The engine knows nothing of the
// database layer; an adapter turns a dataset into a RowSource.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace report {

enum class FieldType { Text, Number, Date };

class RowSource {
 public:
  virtual ~RowSource() = default;

  virtual std::string name() const = 0;
  virtual int fieldCount() const = 0;
  virtual std::string fieldName(int field) const = 0;
  // How the field prints: Text as it stands, Number as a decimal, Date (int
  // yyyymmdd) in the report's date format.
  virtual FieldType fieldType(int field) const { (void)field; return FieldType::Text; }
  virtual int rowCount() const = 0;
  virtual std::string text(int row, int field) const = 0;
  // Fixed point with 4 decimals (the scale of Currency); nullopt when the value is
  // empty or not a number. The default parses text().
  virtual std::optional<std::int64_t> number(int row, int field) const;

  // Case-insensitive lookup; -1 when there is no such field.
  int fieldIndex(std::string_view name) const;
};

// "12.5" -> 125000; "-0.00005" rounds half away from zero; nullopt for anything
// that is not a plain decimal number.
std::optional<std::int64_t> ParseFixed4(std::string_view text);

}  // namespace report
