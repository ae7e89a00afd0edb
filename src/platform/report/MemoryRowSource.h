#pragma once
// A RowSource held in memory: for data built by code (labels, receipts, tests).
#include <string>
#include <vector>

#include "platform/report/RowSource.h"

namespace report {

class MemoryRowSource : public RowSource {
 public:
  struct Field {
    std::string name;
    FieldType type = FieldType::Text;
  };

  MemoryRowSource(std::string name, std::vector<Field> fields);

  // Values in field order; a short row is padded with empty values.
  void addRow(std::vector<std::string> values);
  void clear() { rows_.clear(); }

  std::string name() const override { return name_; }
  int fieldCount() const override { return static_cast<int>(fields_.size()); }
  std::string fieldName(int field) const override;
  FieldType fieldType(int field) const override;
  int rowCount() const override { return static_cast<int>(rows_.size()); }
  std::string text(int row, int field) const override;

 private:
  std::string name_;
  std::vector<Field> fields_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace report
