/*
 * Passes the query's select, where and order parts and its records to the shared Tx60 helpers.
 */
#include "foundation/datasets/Tx60AdoQuery.h"

#include "foundation/datasets/Tx60SqlBuilder.h"

void Tx60AdoQuery::BuildSQL() {
  std::string sql = Tx60BuildSelect(_SQLSelect, _SQLWhere, _SQLOrder);
  if (!sql.empty()) setCommandText(sql);
}

double Tx60AdoQuery::CalcFieldSum(const std::string& FieldName) const { return Tx60FieldSum(*this, FieldName); }
