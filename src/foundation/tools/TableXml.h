#pragma once
// Files of the table-structure tool: a table of typed columns and rows kept as XML. The
// same format holds a column description, a field-definition list and the rows of a
// table handed over for copying.
//
//   <dataset>
//     <fields><field name="Code" type="text"/><field name="Pic" type="blob"/></fields>
//     <rows><row><v>A1</v><v null="1"/></row></rows>
//   </dataset>
//
// Values sit in field order; bytes are written in base64, money with "." and four
// decimals at most, flags as 0/1. A file that does not follow the format is refused with
// a reason, never half read.
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Field.h"
#include "platform/db/Value.h"

struct TXmlTable {
  struct Column {
    std::string name;
    db::FieldType type = db::FieldType::Text;
  };
  std::vector<Column> fields;
  std::vector<std::vector<db::Value>> rows;

  // Index of a field by name, case-insensitively; -1 when absent.
  int column(std::string_view name) const;
  // The row's value of a field; null when the field is absent.
  db::Value value(size_t row, std::string_view name) const;
};

// Writes the table to `path` (replaced when present). False with `error` on failure.
bool SaveXmlTable(const TXmlTable& table, const std::string& path, std::string& error);
// Reads a table; `table` is left untouched unless the whole file could be read.
bool LoadXmlTable(const std::string& path, TXmlTable& table, std::string& error);
bool LoadXmlTable(std::istream& in, TXmlTable& table, std::string& error);
