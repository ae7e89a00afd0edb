#include "foundation/datasets/Tx60SqlBuilder.h"

#include <cctype>

#include "platform/db/Dataset.h"

namespace {

bool blank(const std::string& s) {
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::string Tx60BuildSelect(const std::string& select, const std::string& where, const std::string& order) {
  if (blank(select)) return {};
  std::string sql = select;
  if (!blank(where)) sql += " Where " + where;
  if (!blank(order)) sql += " Order By " + order;
  return sql;
}

double Tx60FieldSum(const db::Dataset& ds, const std::string& fieldName) {
  if (!ds.Active()) return 0;
  const db::Field* f = ds.FindField(fieldName);
  if (!f) return 0;
  double sum = 0;
  // A record being inserted is among the rows (stored as Null) but not counted.
  int n = ds.RecordCount() + (ds.State() == db::DatasetState::Insert ? 1 : 0);
  // The records as stored: a record being edited counts with its stored values.
  for (int i = 0; i < n; ++i) sum += ds.StoredValueAt(i, f->Index()).AsFloat();
  return sum;
}
