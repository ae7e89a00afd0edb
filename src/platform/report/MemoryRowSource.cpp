#include "platform/report/MemoryRowSource.h"

namespace report {

MemoryRowSource::MemoryRowSource(std::string name, std::vector<Field> fields)
    : name_(std::move(name)), fields_(std::move(fields)) {}

void MemoryRowSource::addRow(std::vector<std::string> values) {
  values.resize(fields_.size());
  rows_.push_back(std::move(values));
}

std::string MemoryRowSource::fieldName(int field) const {
  return field >= 0 && field < fieldCount() ? fields_[field].name : std::string();
}

FieldType MemoryRowSource::fieldType(int field) const {
  return field >= 0 && field < fieldCount() ? fields_[field].type : FieldType::Text;
}

std::string MemoryRowSource::text(int row, int field) const {
  if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount()) return {};
  return rows_[row][field];
}

}  // namespace report
