// The statements of the table-structure tool and the probes of an existing table they
// need (columns, indexes), on SQLite and PostgreSQL.
#include <algorithm>
#include <cctype>

#include "foundation/tools/TableOperation.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"

namespace {

using db::SameName;

// The blank case returns early because substr with a start of npos would throw std::out_of_range.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Gives back at least one piece, and empty pieces are kept: "A||B" yields "A", "" and "B", and an
// empty text yields one empty piece. Callers therefore have to skip the empties themselves.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return out;
    start = p + 1;
  }
}

// The whole text must be a number: "200" gives 200, while "200x" stops after three of its four
// characters and gives -1. Empty or overflowing text makes std::stoi throw, which also ends as -1.
int typeCode(const std::string& text) {
  try {
    size_t used = 0;
    const int code = std::stoi(text, &used);
    return used == text.size() ? code : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

bool isAutoInc(const TSchemaColumn& c) { return typeCode(c.DATA_TYPE) == 140; }

// A length of 0 or less counts as not given and leaves the bare type: 30 gives "varchar(30)", 0
// gives "varchar".
std::string withPrecision(const char* base, int precision) {
  return precision > 0 ? std::string(base) + "(" + std::to_string(precision) + ")" : std::string(base);
}

// The type of a column that already exists or is added: an identity column can only be
// made with its table, so a counter added or changed later is a plain integer on
// PostgreSQL; SQLite cannot add one at all ("" refuses it).
std::string laterColumnType(const TSchemaColumn& c, db::Kind kind) {
  if (isAutoInc(c)) return kind == db::Kind::Postgres ? "integer" : std::string();
  return TTable_Operation::ColumnTypeText(c, kind);
}

// The index name is built from both names, so table Items with column Code gives Items_Code_Ko on
// Items(Code). Both names are pasted in, so callers must have passed them through
// IsPlainIdentifier first.
std::string uniqueIndex(const std::string& table, const std::string& column) {
  return "Create Unique Index " + table + "_" + column + "_Ko\tOn " + table + "(" + column + ")";
}

}  // namespace

bool IsPlainIdentifier(const std::string& name) {
  if (name.empty()) return false;
  // The cast matters because std::isalpha is undefined for a negative char. A first byte above 127
  // that the locale calls a letter is still refused below, since all_of starts at the first
  // character again.
  const unsigned char first = static_cast<unsigned char>(name[0]);
  if (!(std::isalpha(first) || first == '_')) return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    const unsigned char u = static_cast<unsigned char>(ch);
    return u < 128 && (std::isalnum(u) || u == '_');
  });
}

// Fetches the column list again on each call, so a loop over many columns repeats that lookup per
// column.
bool ColumnExists(db::Connection& conn, const std::string& table, const std::string& column) {
  for (const db::ColumnInfo& c : conn.columns(table))
    if (SameName(c.name, column)) return true;
  return false;
}

std::string TTable_Operation::ColumnTypeText(const TSchemaColumn& c, db::Kind kind) {
  const bool pg = kind == db::Kind::Postgres;
  // The type is chosen by the name of its code, and the comparisons are case-sensitive: "numeric"
  // and "Numeric" are two different types here, with separate branches below. Text that is no
  // number arrives as code -1.
  const std::string type = GetFieldDataType(typeCode(c.DATA_TYPE));
  if (type == "WChar" || type == "Char" || type == "VarChar" || type == "LongVarChar" || type == "VarWChar" ||
      type == "LongVarWChar" || type == "BSTR")
    return withPrecision("varchar", c.CHARACTER_MAXIMUM_LENGTH);
  // Flags are integers 0/1, dates yyyymmdd and times hhmm(ss) on both engines.
  if (type == "Boolean" || type == "Date" || type == "Time" || type == "Integer" || type == "UnsignedSmallInt")
    return "integer";
  if (type == "SmallInt" || type == "TinyInt") return "smallint";
  // An unsigned 32-bit value reaches 4294967295, past the 2147483647 of a signed integer, so it
  // needs the next wider type. UnsignedSmallInt is widened to integer above for the same reason.
  if (type == "BigInt" || type == "UnsignedInt") return "bigint";
  // The largest unsigned 64-bit value, 18446744073709551615, has 20 digits and does not fit a
  // bigint.
  if (type == "UnsignedBigInt") return "numeric(20)";
  if (type == "numeric")
    return c.NUMERIC_PRECISION > 0 ? "numeric(" + std::to_string(c.NUMERIC_PRECISION) + ",0)" : "numeric";
  if (type == "Numeric" || type == "Decimal" || type == "VarNumeric") return withPrecision("numeric", c.NUMERIC_PRECISION);
  if (type == "MONEY") return pg ? "numeric(19,4)" : "REAL";
  if (type == "Single") return "real";
  // The text form of a GUID with braces takes 38 characters: 32 digits, 4 hyphens and 2 braces.
  if (type == "GUID") return "varchar(38)";
  if (type == "AutoInc") return std::string(db::Dialect(kind).identityColumn());
  if (type == "varbinary(max)") return pg ? "bytea" : "blob";
  // Empty, Variant, IDispatch, FileTime, ...: nothing a column can hold.
  return std::string();
}

// Column lines and index statements are gathered in two strings during one pass, because the
// indexes can only be created once the table exists. The first refused name or type ends the call
// with "", so no partial statement gets out.
std::string TTable_Operation::GenerateSChemaSQLText(const std::string& TBName, db::Kind kind) {
  if (!IsPlainIdentifier(TBName)) {
    ErrorMsg = "The table name \"" + TBName + "\" is not a plain name.";
    return std::string();
  }
  std::string list;
  std::string unique;
  for (size_t i = 0; i < TbSchema.size(); ++i) {
    const TSchemaColumn& c = TbSchema[i];
    if (!IsPlainIdentifier(c.COLUMN_NAME)) {
      ErrorMsg = "The column name \"" + c.COLUMN_NAME + "\" is not a plain name.";
      return std::string();
    }
    const std::string type = ColumnTypeText(c, kind);
    if (type.empty()) {
      ErrorMsg = "The column " + c.COLUMN_NAME + " has the type " + GetFieldDataType(typeCode(c.DATA_TYPE)) +
                 ", which no column can have.";
      return std::string();
    }
    // The newline follows the type, so the comma opens the next line: "Code varchar(30)", then
    // ",Qty integer".
    if (i > 0) list += ",";
    list += c.COLUMN_NAME + " " + type + "\n";
    if (c.ISUnique) unique += ";\n" + uniqueIndex(TBName, c.COLUMN_NAME);
  }
  return "Create table " + TBName + "(\n" + list + ")" + unique;
}

// Works in one pass over TbSchema, comparing each column with the live table through ColumnExists
// and CheckIf_FieldIs_Unique. It only builds text; nothing is changed in the database here.
std::string TTable_Operation::GenerateSChemaUpdateSQLText(db::Connection& DBConn, const std::string& TBName) {
  if (!IsPlainIdentifier(TBName)) {
    ErrorMsg = "The table name \"" + TBName + "\" is not a plain name.";
    return std::string();
  }
  const db::Kind kind = DBConn.dialect().kind();
  std::vector<std::string> statements;
  std::vector<std::string> indexes;
  for (const TSchemaColumn& c : TbSchema) {
    if (!IsPlainIdentifier(c.COLUMN_NAME)) {
      ErrorMsg = "The column name \"" + c.COLUMN_NAME + "\" is not a plain name.";
      return std::string();
    }
    const std::string type = laterColumnType(c, kind);
    if (type.empty()) {
      ErrorMsg = "The column " + c.COLUMN_NAME + " of type " + GetFieldDataType(typeCode(c.DATA_TYPE)) +
                 " cannot be added to an existing table.";
      return std::string();
    }
    if (ColumnExists(DBConn, TBName, c.COLUMN_NAME)) {
      // A SQLite column holds any value whatever its declared type, and SQLite cannot
      // change a column's type: only PostgreSQL is told the new type.
      if (kind == db::Kind::Postgres)
        statements.push_back("Alter Table " + TBName + " alter COLUMN " + c.COLUMN_NAME + " TYPE " + type + " USING " +
                             c.COLUMN_NAME + "::" + type);
    } else {
      statements.push_back("Alter Table " + TBName + " Add COLUMN " + c.COLUMN_NAME + " " + type);
    }
    // A column that is still to be added has no index yet, so its index is requested too. An index
    // over several columns does not count, since it says nothing about this column alone.
    if (c.ISUnique) {
      bool isUnique = false;
      CheckIf_FieldIs_Unique(DBConn, TBName, c.COLUMN_NAME, isUnique);
      if (!isUnique) indexes.push_back(uniqueIndex(TBName, c.COLUMN_NAME));
    }
  }
  // Indexes go last because one of them may name a column that an earlier statement adds.
  statements.insert(statements.end(), indexes.begin(), indexes.end());
  std::string out;
  for (const std::string& s : statements) out += (out.empty() ? "" : ";\n") + s;
  // An empty result can also mean that there is nothing to change, for example on SQLite when the
  // columns and their unique indexes all exist.
  return out;
}

std::string TTable_Operation::GenerateDeleteRenameSQLText(db::Connection& DBConn, const std::string& TBName,
                                                          const std::string& DeletedField,
                                                          const std::string& FieldNameChange) {
  if (!IsPlainIdentifier(TBName)) {
    ErrorMsg = "The table name \"" + TBName + "\" is not a plain name.";
    return std::string();
  }
  // Drops are written before renames, so a rename may take over a name freed in the same call:
  // deleting Code and renaming "Code2.Code" works in this order.
  std::string out;
  for (const std::string& raw : split(DeletedField, '|')) {
    const std::string name = trim(raw);
    if (name.empty()) continue;
    if (!IsPlainIdentifier(name)) {
      ErrorMsg = "The column name \"" + name + "\" is not a plain name.";
      return std::string();
    }
    // A column the table lacks is passed over silently, whereas a rename is written without
    // looking up its old name.
    if (ColumnExists(DBConn, TBName, name)) out += "ALTER TABLE " + TBName + " DROP COLUMN " + name + ";\n";
  }
  for (const std::string& raw : split(FieldNameChange, '|')) {
    const std::string item = trim(raw);
    if (item.empty()) continue;
    // Splits at the first dot. Without a dot the new name is empty, and in "A.B.C" it becomes
    // "B.C"; the identifier check refuses both.
    const size_t dot = item.find('.');
    const std::string from = trim(item.substr(0, dot));
    const std::string to = dot == std::string::npos ? std::string() : trim(item.substr(dot + 1));
    if (!IsPlainIdentifier(from) || !IsPlainIdentifier(to)) {
      ErrorMsg = "\"" + item + "\" is not an old and a new column name separated by \".\".";
      return std::string();
    }
    out += "ALTER TABLE " + TBName + " RENAME COLUMN " + from + " TO " + to + ";\n";
  }
  return out;
}

// Each engine's catalogue is first brought into the same list of indexes with their columns in
// order, so one search at the end serves both.
std::string TTable_Operation::CheckIf_FieldIs_Unique(db::Connection& DBConn, const std::string& TableName,
                                                     const std::string& FieldName, bool& isUnique) {
  // Set before any query so that every early return leaves false behind.
  isUnique = false;
  struct Index {
    std::string name;
    bool unique = false;
    std::vector<std::string> columns;
  };
  std::vector<Index> indexes;
  if (DBConn.dialect().kind() == db::Kind::Sqlite) {
    const db::QueryResult list =
        DBConn.query("SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY seq", {TableName});
    if (!list) {
      ErrorMsg = list.error;
      return std::string();
    }
    for (const auto& row : list.rows) {
      Index ix{row[0].AsString(), row[1].AsInteger() != 0 || row[2].AsString() == "pk", {}};
      const db::QueryResult cols = DBConn.query("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {ix.name});
      if (!cols) {
        ErrorMsg = cols.error;
        return std::string();
      }
      for (const auto& c : cols.rows) ix.columns.push_back(c[0].AsString());
      indexes.push_back(std::move(ix));
    }
  } else {
    // Unnesting the key with its ordinality gives one row per index column, in index order. The
    // left join keeps expression entries, which have no attribute, as a null name. to_regclass
    // turns an unknown table into null, so the query returns no rows instead of failing.
    const db::QueryResult r = DBConn.query(
        "SELECT i.relname::text, CASE WHEN ix.indisunique OR ix.indisprimary THEN 1 ELSE 0 END, a.attname::text "
        "FROM pg_index ix JOIN pg_class i ON i.oid = ix.indexrelid "
        "CROSS JOIN LATERAL unnest(ix.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord) "
        "LEFT JOIN pg_attribute a ON a.attrelid = ix.indrelid AND a.attnum = k.attnum "
        "WHERE ix.indrelid = to_regclass(?) ORDER BY ix.indexrelid, k.ord",
        {TableName});
    if (!r) {
      ErrorMsg = r.error;
      return std::string();
    }
    for (const auto& row : r.rows) {
      // A new entry starts whenever the index name changes, which relies on the query's order
      // keeping the rows of one index together: (a, x), (a, y), (b, z) become two entries.
      if (indexes.empty() || indexes.back().name != row[0].AsString())
        indexes.push_back({row[0].AsString(), row[1].AsBoolean(), {}});
      // An expression in the index has no column name: it never equals a field.
      indexes.back().columns.push_back(row[2].isNull() ? std::string("?") : row[2].AsString());
    }
  }
  for (const Index& ix : indexes)
    if (ix.columns.size() == 1 && SameName(ix.columns[0], FieldName)) {
      isUnique = ix.unique;
      return ix.name;
    }
  // The key of a SQLite rowid table is the row number itself, with no index to list.
  if (DBConn.dialect().kind() == db::Kind::Sqlite) {
    const std::vector<std::string> key = DBConn.primaryKey(TableName);
    // A key of several columns does not make any one of them unique, so only a single-column key
    // counts.
    if (key.size() == 1 && SameName(key[0], FieldName)) {
      isUnique = true;
      return "PrimaryKey";
    }
  }
  return std::string();
}
