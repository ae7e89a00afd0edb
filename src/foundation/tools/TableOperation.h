#pragma once
// TTable_Operation: describes the columns of one table (TbSchema), keeps that description
// in files, turns it into the statements that create or change the table on either
// engine, and copies rows from a saved table file into a table. The picture upload uses
// only GenFilename; the rest serves the table-structure tool.
//
// Names that go into statements (tables, columns) must be plain identifiers
// ([A-Za-z_][A-Za-z0-9_]*): they cannot be bound, so anything else is refused rather than
// pasted. Failures are values: the calls answer false or "" and keep the reason in ErrorMsg.
#include <istream>
#include <string>
#include <vector>

#include "platform/db/Dialect.h"

namespace db {
class Connection;
}
class Tx11AdoConnection;

// One column of the described table.
struct TSchemaColumn {
  int Field_id = 0;
  std::string DOMAIN_NAME;
  std::string COLUMN_NAME;
  std::string DATA_TYPE;  // the numeric ADO type code as text ("200")
  int CHARACTER_MAXIMUM_LENGTH = 0;
  int NUMERIC_PRECISION = 0;
  int NUMERIC_SCALE = 0;
  bool IsImage = false;
  bool ISUnique = false;
};

// One row of a field-definition list (the tool's editing side).
struct TFieldDefinition {
  int Field_ID = 0;
  std::string Field_name;
  int Data_type = 0;  // 0 text, 1 integer, 2 date, 3 time, 4 flag, 5 counter, 6 binary, 7 amount
  int FSize = 0;      // 0 = not given
  bool IsImage = false;
  int Duplicate = 1;  // 0 = the column is unique
  int Design_order = 0;
};

class TTable_Operation {
 public:
  TTable_Operation() = default;
  static TTable_Operation Create_() { return TTable_Operation(); }

  std::vector<TSchemaColumn> TbSchema;
  std::string Schema_FileName;
  // Why the last call that failed did so.
  std::string ErrorMsg;

  // 32 upper-case hexadecimal digits of a new random GUID (its sixteen bytes in order);
  // with FullPath: ProgramDir() + "Temp/" + the digits + Ext. The "Temp" folder of the
  // program folder is created when missing (std::filesystem::filesystem_error when it
  // cannot be). Names never repeat, so sessions may ask at the same time.
  static std::string GenFilename(const std::string& Ext, bool FullPath);

  // The name of an ADO type code ("VarChar" for 200); "<Unknown>" for a code it does not know.
  static std::string GetFieldDataType(int FieldType);

  // Copies the stream into a new file, block by block. False (the file removed) when the
  // stream or the file fails part way, so a short copy is never taken for a whole one.
  static bool CopyStreamToFile(std::istream& sStream, const std::string& DstFile, std::string* error = nullptr);

  // --- the description and its files ---
  // Sets Schema_FileName to a new ".Temp" name and appends one TbSchema row per field
  // definition. True when at least one row was added.
  bool GenerateSchemaDataSet(const std::vector<TFieldDefinition>& db);
  // The same from a field-definition file (see TableXml.h).
  bool GenerateSchemaDataSetFromXMLFile(const std::string& XMLFileName);
  // Saves TbSchema under a new ".Temp" name, kept in Schema_FileName.
  bool SaveSchemaTO_Xml_File();
  // Copies the stream into a new ".Temp" file (Schema_FileName) and loads TbSchema from it.
  bool LoadTableSchema(std::istream& XMLStream);
  // The reverse of GenerateSchemaDataSet: `db` := the field definitions of the schema
  // saved in Schema_FileName, also saved as a field-definition file under a new ".Temp"
  // name, which is returned ("" on failure).
  std::string GenerateDataSetFromSchema(std::vector<TFieldDefinition>& db);

  // --- statements ---
  // The column's type as the engine declares it ("varchar(30)", "integer", "numeric(19,4)"
  // ...); "" for a type code no column can have.
  static std::string ColumnTypeText(const TSchemaColumn& c, db::Kind kind);
  // "Create table T(" one line per column ")" followed by a unique index per unique column,
  // the statements separated by ";". "" when a name or a type is refused.
  std::string GenerateSChemaSQLText(const std::string& TBName, db::Kind kind);
  // Statements that bring the existing table to TbSchema: new columns added, existing
  // ones given the described type, unique indexes made where a unique column has none.
  std::string GenerateSChemaUpdateSQLText(db::Connection& DBConn, const std::string& TBName);
  // Drops of the columns named in DeletedField ("A|B", those the table has) and renames
  // of FieldNameChange ("Old.New|Old2.New2").
  std::string GenerateDeleteRenameSQLText(db::Connection& DBConn, const std::string& TBName,
                                          const std::string& DeletedField, const std::string& FieldNameChange);

  // The name of the first index of the table whose column list is exactly FieldName;
  // isUnique tells whether it is unique or the primary key. "" (isUnique false) when none.
  // The primary key of a SQLite rowid table, which has no index of its own, is "PrimaryKey".
  std::string CheckIf_FieldIs_Unique(db::Connection& DBConn, const std::string& TableName,
                                     const std::string& FieldName, bool& isUnique);

  // Copies the rows of a saved table file into TableName (see the .cpp for the picture
  // columns). All rows or none: true when every row was written.
  bool MigrateDataFromXML(const std::string& TableName, std::istream& XMLStream, Tx11AdoConnection& DBConn,
                          int UserId, bool TableExist);
};

// Whether the table has the column. Unquoted names fold on PostgreSQL, so the names
// compare without regard to case.
bool ColumnExists(db::Connection& conn, const std::string& table, const std::string& column);

// [A-Za-z_][A-Za-z0-9_]*: a name that may be written into a statement as it stands.
bool IsPlainIdentifier(const std::string& name);
