/*
 * Gives the report engine a dataset's cells as text or as fixed-point numbers with four decimals.
 * Row and field are checked against the current counts before a cell is read, so an index outside
 * them gives an empty result.
 */
#include "platform/report/DatasetRowSource.h"

#include "platform/db/Dataset.h"

namespace report {

DatasetRowSource::DatasetRowSource(const db::Dataset& dataset, std::string name)
    : dataset_(dataset), name_(name.empty() ? dataset.Name : std::move(name)) {}

int DatasetRowSource::fieldCount() const { return dataset_.FieldCount(); }

std::string DatasetRowSource::fieldName(int field) const {
  return field >= 0 && field < fieldCount() ? dataset_.Fields(field).Name() : std::string();
}

FieldType DatasetRowSource::fieldType(int field) const {
  if (field < 0 || field >= fieldCount()) return FieldType::Text;
  switch (dataset_.Fields(field).DataType()) {
    case db::FieldType::Integer:
    case db::FieldType::Float:
    case db::FieldType::Currency:
    case db::FieldType::Boolean:
      return FieldType::Number;
    default:
      return FieldType::Text;
  }
}

int DatasetRowSource::rowCount() const { return dataset_.RecordCount(); }

std::string DatasetRowSource::text(int row, int field) const {
  if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount()) return {};
  return dataset_.ValueAt(row, field).AsString();
}

std::optional<std::int64_t> DatasetRowSource::number(int row, int field) const {
  if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount()) return std::nullopt;
  db::Value v = dataset_.ValueAt(row, field);
  if (v.isNull()) return std::nullopt;
  // True becomes 10000, which is 1 with four decimals, to match the Number type that fieldType
  // gives a Boolean field.
  if (dataset_.Fields(field).DataType() == db::FieldType::Boolean) return v.AsBoolean() ? 10000 : 0;
  if (v.isNumber()) return v.AsCurrency().raw();
  // Other cells still count as numbers when ParseFixed4 can read their text.
  return ParseFixed4(v.AsString());
}

}  // namespace report
