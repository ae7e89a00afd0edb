/*
 * Rows are appended cell by cell to one shared string, and a cell is read back through its
 * row-major index into the offsets.
 */
#include "platform/report/MemoryRowSource.h"

namespace report {

MemoryRowSource::MemoryRowSource(std::string name, std::vector<Field> fields)
    : name_(std::move(name)), fields_(std::move(fields)) {}

void MemoryRowSource::addRow(std::vector<std::string> values) {
  // Also drops surplus values, keeping the cell count a multiple of the field count, which
  // rowCount() divides by.
  values.resize(fields_.size());
  for (const std::string& v : values) {
    texts_ += v;
    starts_.push_back(texts_.size());
  }
  if (fields_.empty()) ++rows_;
}

std::string MemoryRowSource::fieldName(int field) const {
  return field >= 0 && field < fieldCount() ? fields_[field].name : std::string();
}

FieldType MemoryRowSource::fieldType(int field) const {
  return field >= 0 && field < fieldCount() ? fields_[field].type : FieldType::Text;
}

std::string MemoryRowSource::text(int row, int field) const {
  if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount()) return {};
  // With 3 fields, row 2 field 1 is cell 7, spanning starts_[7] to starts_[8].
  const std::size_t cell = static_cast<std::size_t>(row) * fields_.size() + static_cast<std::size_t>(field);
  return texts_.substr(starts_[cell], starts_[cell + 1] - starts_[cell]);
}

}  // namespace report
