/*
 * Converts table descriptions between field definitions, which use small kind codes, and schema
 * columns, which hold an ADO type number as text, and stores both as XML table files. Definitions
 * become columns in TbSchema, which SaveSchemaTO_Xml_File writes out; the way back reads the file
 * named by Schema_FileName, not TbSchema. A schema must therefore be saved, or loaded with
 * LoadTableSchema, before GenerateDataSetFromSchema is called. Work files get random names from
 * GenFilename, and failures in reading or writing them are explained in ErrorMsg.
 */
#include "foundation/tools/TableOperation.h"

#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "foundation/library/LibraryPaths.h"
#include "foundation/tools/TableXml.h"

namespace fs = std::filesystem;

// Creates the Temp folder even when only the bare name is wanted, and ignores Ext in that case.
// Throws when the folder cannot be made or libsodium cannot start, so callers that must not throw
// have to catch.
std::string TTable_Operation::GenFilename(const std::string& Ext, bool FullPath) {
  const std::string folder = ProgramDir() + "Temp";
  fs::create_directories(folder);
  // sodium_init returns 1 when it has already run, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("GenFilename: no source of random numbers");
  unsigned char guid[16];
  randombytes_buf(guid, sizeof guid);
  // A version 4 GUID: a random one.
  guid[7] = static_cast<unsigned char>((guid[7] & 0x0F) | 0x40);
  // Clears the top two bits and sets them to binary 10, which puts the byte in 0x80..0xBF: 0xFF
  // becomes 0xBF.
  guid[8] = static_cast<unsigned char>((guid[8] & 0x3F) | 0x80);
  static const char hex[] = "0123456789ABCDEF";
  std::string name;
  name.reserve(32);
  for (unsigned char b : guid) {
    // High half first, so 0xA7 is written as "A7" and the 16 bytes give 32 digits.
    name += hex[b >> 4];
    name += hex[b & 15];
  }
  if (!FullPath) return name;
  return folder + "/" + name + Ext;
}

// The names are also lookup keys in definitionKind, so a name changed here alone would turn its
// columns into kind 100. The table cannot be reversed: 128, 204 and 205 all give "varbinary(max)".
std::string TTable_Operation::GetFieldDataType(int FieldType) {
  static const std::map<int, const char*> names = {
      {0, "Empty"},        {2, "SmallInt"},          {3, "Integer"},        {4, "Single"},
      {5, "numeric"},      {6, "MONEY"},             {7, "Date"},           {8, "BSTR"},
      {9, "IDispatch"},    {10, "Error"},            {11, "Boolean"},       {12, "Variant"},
      {13, "IUnknown"},    {14, "Decimal"},          {16, "TinyInt"},       {17, "numeric"},
      {18, "UnsignedSmallInt"}, {19, "UnsignedInt"}, {20, "BigInt"},        {21, "UnsignedBigInt"},
      {64, "FileTime"},    {72, "GUID"},             {128, "varbinary(max)"}, {129, "Char"},
      {130, "WChar"},      {131, "Numeric"},         {132, "UserDefined"},  {133, "Date"},
      {134, "Time"},       {135, "Time"},            {136, "Chapter"},      {137, "DBFileTime"},
      {138, "PropVariant"}, {139, "VarNumeric"},     {140, "AutoInc"},      {200, "VarChar"},
      {201, "LongVarChar"}, {202, "VarWChar"},       {203, "LongVarWChar"}, {204, "varbinary(max)"},
      {205, "varbinary(max)"},
  };
  auto it = names.find(FieldType);
  return it == names.end() ? "<Unknown>" : it->second;
}

// Appends to TbSchema without clearing it, so a second call adds its columns after the first ones.
// Definitions of an unlisted kind are skipped, and the result is false when none was added. Only a
// file name is chosen here; nothing is written under it.
bool TTable_Operation::GenerateSchemaDataSet(const std::vector<TFieldDefinition>& db) {
  Schema_FileName = GenFilename(".Temp", true);
  struct Mapping {
    int ado;
    int precision;
  };
  // Maps a kind to its ADO number and precision. Each number leads back to the same kind through
  // GetFieldDataType and definitionKind, for example 7 to 6 to "MONEY" to 7; a change here must
  // keep that round trip.
  static const std::map<int, Mapping> types = {
      {0, {200, 0}}, {1, {3, 0}}, {2, {7, 0}}, {3, {134, 0}},
      {4, {11, 0}},  {5, {140, 0}}, {6, {128, 0}}, {7, {6, 15}},
  };
  bool added = false;
  for (const TFieldDefinition& d : db) {
    auto it = types.find(d.Data_type);
    if (it == types.end()) continue;
    TSchemaColumn c;
    c.Field_id = d.Field_ID;
    c.COLUMN_NAME = d.Field_name;
    c.DATA_TYPE = std::to_string(it->second.ado);
    // Only kind 0 takes its length from the definition; a size of zero or less becomes 400.
    if (d.Data_type == 0) c.CHARACTER_MAXIMUM_LENGTH = d.FSize > 0 ? d.FSize : 400;
    c.NUMERIC_PRECISION = it->second.precision;
    c.IsImage = d.IsImage;
    c.ISUnique = d.Duplicate == 0;
    TbSchema.push_back(std::move(c));
    added = true;
  }
  return added;
}

// On failure the destination is removed, so no partial copy stays behind, and the reason is stored
// only when error is given.
bool TTable_Operation::CopyStreamToFile(std::istream& sStream, const std::string& DstFile, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    std::error_code ec;
    fs::remove(DstFile, ec);
    return false;
  };
  std::ofstream out(DstFile, std::ios::binary | std::ios::trunc);
  if (!out) return fail("The file " + DstFile + " could not be created.");
  char block[16384];
  while (sStream) {
    sStream.read(block, sizeof block);
    // The last read usually comes up short and puts the stream in a fail state, yet its bytes
    // still count. 20000 bytes arrive as 16384 and then 3616, written before the loop ends.
    const std::streamsize got = sStream.gcount();
    if (got > 0 && !out.write(block, got)) return fail("The file " + DstFile + " could not be written.");
  }
  // Reaching the end also sets the fail state, so only bad() marks a real read error.
  if (sStream.bad()) return fail("The data could not be read to the end.");
  out.close();
  if (!out) return fail("The file " + DstFile + " could not be written.");
  return true;
}

namespace {

using db::FieldType;

// The order is binding: SaveSchemaTO_Xml_File fills its rows by position, so a field added or
// moved here must be added or moved there too.
const std::vector<TXmlTable::Column>& schemaFields() {
  static const std::vector<TXmlTable::Column> f = {
      {"Field_id", FieldType::Integer},
      {"DOMAIN_NAME", FieldType::Text},
      {"COLUMN_NAME", FieldType::Text},
      {"DATA_TYPE", FieldType::Text},
      {"CHARACTER_MAXIMUM_LENGTH", FieldType::Integer},
      {"NUMERIC_PRECISION", FieldType::Integer},
      {"NUMERIC_SCALE", FieldType::Integer},
      {"IsImage", FieldType::Boolean},
      {"ISUnique", FieldType::Boolean},
  };
  return f;
}

// GenerateDataSetFromSchema fills its rows by position in this order.
const std::vector<TXmlTable::Column>& definitionFields() {
  static const std::vector<TXmlTable::Column> f = {
      {"Field_ID", FieldType::Integer}, {"Field_name", FieldType::Text}, {"Data_type", FieldType::Integer},
      {"FSize", FieldType::Integer},    {"IsImage", FieldType::Boolean}, {"Duplicate", FieldType::Integer},
      {"Design_order", FieldType::Integer},
  };
  return f;
}

// The file must have these fields; the others read as null.
bool hasFields(const TXmlTable& t, std::initializer_list<const char*> names, std::string& error) {
  for (const char* n : names)
    if (t.column(n) < 0) {
      error = std::string("The file has no field ") + n + ".";
      return false;
    }
  return true;
}

// The whole text must be a number: "200" gives 200, while "12x" stops after two characters and
// gives -1. Empty or overflowing text makes stoi throw and also gives -1, which ends up as kind
// 100.
int typeCode(const std::string& text) {
  try {
    size_t used = 0;
    const int code = std::stoi(text, &used);
    return used == text.size() ? code : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

// A type name of GetFieldDataType back to a field-definition kind.
int definitionKind(const std::string& type) {
  // The match is exact and case-sensitive. Names without an entry, such as "BigInt" or "Numeric",
  // give 100.
  static const std::map<std::string, int> kinds = {
      {"WChar", 0},   {"Char", 0},     {"VarChar", 0}, {"LongVarChar", 0}, {"VarWChar", 0},
      {"LongVarWChar", 0}, {"Boolean", 4}, {"DBTime", 3}, {"Time", 3},    {"DBDate", 2},
      {"Date", 2},    {"Integer", 1},  {"SmallInt", 1}, {"MONEY", 7},     {"AutoInc", 5},
      {"varbinary(max)", 6},
  };
  auto it = kinds.find(type);
  return it == kinds.end() ? 100 : it->second;
}

}  // namespace

bool TTable_Operation::GenerateSchemaDataSetFromXMLFile(const std::string& XMLFileName) {
  TXmlTable t;
  // The field check runs only on a file that loaded, so ErrorMsg keeps the reason of the step that
  // failed.
  if (!LoadXmlTable(XMLFileName, t, ErrorMsg) || !hasFields(t, {"Field_name", "Data_type"}, ErrorMsg))
    return false;
  std::vector<TFieldDefinition> defs;
  for (size_t r = 0; r < t.rows.size(); ++r) {
    TFieldDefinition d;
    d.Field_ID = static_cast<int>(t.value(r, "Field_ID").AsInteger());
    d.Field_name = t.value(r, "Field_name").AsString();
    d.Data_type = static_cast<int>(t.value(r, "Data_type").AsInteger());
    d.FSize = static_cast<int>(t.value(r, "FSize").AsInteger());
    d.IsImage = t.value(r, "IsImage").AsBoolean();
    const db::Value dup = t.value(r, "Duplicate");
    // A null must not count as 0, because 0 marks the column as unique.
    d.Duplicate = dup.isNull() ? 1 : static_cast<int>(dup.AsInteger());
    d.Design_order = static_cast<int>(t.value(r, "Design_order").AsInteger());
    defs.push_back(std::move(d));
  }
  return GenerateSchemaDataSet(defs);
}

bool TTable_Operation::SaveSchemaTO_Xml_File() {
  TXmlTable t;
  t.fields = schemaFields();
  for (const TSchemaColumn& c : TbSchema)
    t.rows.push_back({c.Field_id, c.DOMAIN_NAME, c.COLUMN_NAME, c.DATA_TYPE, c.CHARACTER_MAXIMUM_LENGTH,
                      c.NUMERIC_PRECISION, c.NUMERIC_SCALE, c.IsImage, c.ISUnique});
  const std::string name = GenFilename(".Temp", true);
  if (!SaveXmlTable(t, name, ErrorMsg)) return false;
  // Set only after the file is written, so a failed save leaves the previous name in place.
  Schema_FileName = name;
  return true;
}

bool TTable_Operation::LoadTableSchema(std::istream& XMLStream) {
  const std::string name = GenFilename(".Temp", true);
  if (!CopyStreamToFile(XMLStream, name, &ErrorMsg)) return false;
  // The copy is kept on disk because GenerateDataSetFromSchema reads it again through this name.
  Schema_FileName = name;
  TXmlTable t;
  if (!LoadXmlTable(name, t, ErrorMsg) || !hasFields(t, {"COLUMN_NAME", "DATA_TYPE"}, ErrorMsg)) return false;
  std::vector<TSchemaColumn> cols;
  for (size_t r = 0; r < t.rows.size(); ++r) {
    TSchemaColumn c;
    c.Field_id = static_cast<int>(t.value(r, "Field_id").AsInteger());
    c.DOMAIN_NAME = t.value(r, "DOMAIN_NAME").AsString();
    c.COLUMN_NAME = t.value(r, "COLUMN_NAME").AsString();
    c.DATA_TYPE = t.value(r, "DATA_TYPE").AsString();
    c.CHARACTER_MAXIMUM_LENGTH = static_cast<int>(t.value(r, "CHARACTER_MAXIMUM_LENGTH").AsInteger());
    c.NUMERIC_PRECISION = static_cast<int>(t.value(r, "NUMERIC_PRECISION").AsInteger());
    c.NUMERIC_SCALE = static_cast<int>(t.value(r, "NUMERIC_SCALE").AsInteger());
    c.IsImage = t.value(r, "IsImage").AsBoolean();
    c.ISUnique = t.value(r, "ISUnique").AsBoolean();
    cols.push_back(std::move(c));
  }
  // Replaces the old columns only once every row is read; a file that fails to load or lacks a
  // required field leaves TbSchema as it was.
  TbSchema = std::move(cols);
  return true;
}

// Fills db and also saves the same rows as a new XML file, whose path is returned. An empty string
// means failure, and db is then empty too.
std::string TTable_Operation::GenerateDataSetFromSchema(std::vector<TFieldDefinition>& db) {
  db.clear();
  TXmlTable saved;
  if (!LoadXmlTable(Schema_FileName, saved, ErrorMsg) || !hasFields(saved, {"COLUMN_NAME", "DATA_TYPE"}, ErrorMsg))
    return std::string();
  TXmlTable out;
  out.fields = definitionFields();
  for (size_t r = 0; r < saved.rows.size(); ++r) {
    TFieldDefinition d;
    const int row = static_cast<int>(r) + 1;
    d.Field_ID = static_cast<int>(saved.value(r, "Field_id").AsInteger());
    // A missing id becomes the row number counted from 1, so the third row gets 3.
    if (d.Field_ID == 0) d.Field_ID = row;
    d.Field_name = saved.value(r, "COLUMN_NAME").AsString();
    // The text goes through number and name to the kind: "200" to "VarChar" to 0, "134" to "Time"
    // to 3. Unreadable text gives 100.
    d.Data_type = definitionKind(GetFieldDataType(typeCode(saved.value(r, "DATA_TYPE").AsString())));
    d.FSize = static_cast<int>(saved.value(r, "CHARACTER_MAXIMUM_LENGTH").AsInteger());
    // A picture column keeps its mark whichever way it was described.
    d.IsImage = saved.value(r, "IsImage").AsBoolean() || d.FSize == 2048;
    d.Duplicate = saved.value(r, "ISUnique").AsBoolean() ? 0 : 1;
    d.Design_order = row;
    // Must come before the push_back below, which moves the field name out of d.
    out.rows.push_back({d.Field_ID, d.Field_name, d.Data_type, d.FSize, d.IsImage, d.Duplicate, d.Design_order});
    db.push_back(std::move(d));
  }
  const std::string name = GenFilename(".Temp", true);
  if (!SaveXmlTable(out, name, ErrorMsg)) {
    // Emptied so that the caller never holds definitions without a file to match.
    db.clear();
    return std::string();
  }
  return name;
}
