/*
 * Prepares a multi-row insert that binds one array per column. The types chosen from the table's
 * declaration go into the statement's casts, and the literals built from the rows fill its
 * placeholders, so types, placeholders and literals must all follow the same column order.
 */
#include "mainlink/exchange/ColumnArrays.h"

#include "platform/db/AsciiCase.h"

namespace exchange {

std::vector<std::string> ColumnArrayTypes(db::Connection& c, const std::string& table,
                                          const std::vector<std::string>& columns) {
  const std::vector<db::ColumnInfo> declared = c.columns(table);
  std::vector<std::string> types;
  for (const auto& name : columns) {
    const db::ColumnInfo* info = nullptr;
    for (const auto& d : declared)
      if (db::SameName(d.name, name)) info = &d;
    // One unmatched column empties the whole result: types are paired with columns by index, so a
    // shorter list would shift the casts.
    if (!info) return {};
    // Wide types: the insert narrows each value to its column as a row statement would
    // (a length or range the column refuses fails the statement).
    switch (db::typeFamily(info->declaredType)) {
      case db::TypeFamily::Integer: types.push_back("bigint[]"); break;
      case db::TypeFamily::Numeric: types.push_back("numeric[]"); break;
      case db::TypeFamily::Float: types.push_back("double precision[]"); break;
      case db::TypeFamily::Text: types.push_back("text[]"); break;
      case db::TypeFamily::Boolean: types.push_back("boolean[]"); break;
      default: return {};
    }
  }
  return types;
}

std::string ColumnArraysInsert(const std::string& table, const std::vector<std::string>& columns,
                               const std::vector<std::string>& types) {
  std::string names, arrays;
  for (size_t i = 0; i < columns.size(); ++i) {
    names += (i ? ", " : "") + columns[i];
    // Types bigint[] and text[] give "CAST(? AS bigint[]), CAST(? AS text[])".
    arrays += (i ? ", CAST(? AS " : "CAST(? AS ") + types[i] + ")";
  }
  // The ordinality column numbers the unnested rows, which gives the sort its key.
  return "INSERT INTO " + table + " (" + names + ") SELECT " + names + " FROM unnest(" + arrays +
         ") WITH ORDINALITY AS set_rows (" + names + ", set_row) ORDER BY set_row";
}

bool ColumnArray(const std::vector<db::Params>& rows, size_t column, std::string& out) {
  out.clear();
  out += '{';
  bool first = true;
  for (const auto& row : rows) {
    if (!first) out += ',';
    first = false;
    const db::Value& v = row[column];
    if (v.isNull()) {
      // Left unquoted, since a quoted "NULL" would be read as text.
      out += "NULL";
      continue;
    }
    // The literal is left unfinished in out, so a caller must not use it after false.
    if (v.type() == db::ValueType::Blob) return false;
    // Every element quoted: inside quotes only the quote and the backslash are special.
    out += '"';
    const std::string text = v.isText() ? std::string() : v.AsString();
    for (char ch : v.isText() ? v.text() : text) {
      // The value a"b\c is written as "a\"b\\c".
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
    out += '"';
  }
  out += '}';
  return true;
}

}  // namespace exchange
