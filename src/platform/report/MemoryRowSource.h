#pragma once
// A RowSource held in memory: for data built by code (labels, receipts, tests).
#include <cstddef>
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
  void clear() {
    texts_.clear();
    starts_.assign(1, 0);
    rows_ = 0;
  }

  std::string name() const override { return name_; }
  int fieldCount() const override { return static_cast<int>(fields_.size()); }
  std::string fieldName(int field) const override;
  FieldType fieldType(int field) const override;
  int rowCount() const override {
    return fields_.empty() ? rows_ : static_cast<int>((starts_.size() - 1) / fields_.size());
  }
  std::string text(int row, int field) const override;

 private:
  std::string name_;
  std::vector<Field> fields_;
  // Every cell's text one after the other, row by row, and where each begins (one more
  // for the end): a row of sixty short cells costs its letters and sixty offsets rather
  // than sixty strings, so a print over a whole store's batches stays small.
  std::string texts_;
  std::vector<std::size_t> starts_ = {0};
  int rows_ = 0;  // rows of a source without fields
};

}  // namespace report
