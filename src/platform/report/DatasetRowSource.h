#pragma once
// A db::Dataset seen as report rows (library kestrum_report_db, so that the report
// engine itself stays free of the database layer). Reads the dataset's visible
// records without moving its cursor; the dataset must stay open while the report
// is prepared.
#include <string>

#include "platform/report/RowSource.h"

namespace db {
class Dataset;
}

namespace report {

class DatasetRowSource : public RowSource {
 public:
  // The report reaches the rows under `name`; empty: the dataset's Name.
  explicit DatasetRowSource(const db::Dataset& dataset, std::string name = {});

  std::string name() const override { return name_; }
  int fieldCount() const override;
  std::string fieldName(int field) const override;
  FieldType fieldType(int field) const override;
  int rowCount() const override;
  std::string text(int row, int field) const override;
  std::optional<std::int64_t> number(int row, int field) const override;

 private:
  const db::Dataset& dataset_;
  std::string name_;
};

}  // namespace report
