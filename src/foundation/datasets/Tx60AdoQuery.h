#pragma once
// Tx60AdoQuery: the query twin of Tx60ADODataSet (the select/where/order builder and the
// column sum, no guards).
#include <string>

#include "platform/db/Dataset.h"

class Tx60AdoQuery : public db::Dataset {
 public:
  explicit Tx60AdoQuery(db::Connection* conn = nullptr) : db::Dataset(conn) {}

  static const char* About() { return "v7.2013-10-25"; }

  std::string _SQLSelect, _SQLWhere, _SQLOrder;

  // SQL text := _SQLSelect [+ " Where " + _SQLWhere] [+ " Order By " + _SQLOrder]; a blank
  // _SQLSelect leaves it unchanged.
  void BuildSQL();
  double CalcFieldSum(const std::string& FieldName) const;
};
