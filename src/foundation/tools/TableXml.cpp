/*
 * Converts tables of typed columns and rows to XML and back, using pugixml for the document and
 * libsodium for base64. Saving turns each value into text by the type of its field, and loading
 * reverses this with the same type names. Both loaders only parse their source and then share
 * readDocument, which checks the structure and builds the table aside. The caller's table is
 * replaced as the very last step, so a refused file leaves it as it was. Each entry point starts
 * libsodium before any value is converted and reports failure as false with a reason.
 */
#include "foundation/tools/TableXml.h"

#include <sodium.h>

#include <pugixml.hpp>
#include <sstream>

#include "platform/db/AsciiCase.h"

namespace {

// The one list serves both directions, so a new field type needs an entry here to be written under
// its own name and read back.
struct TypeName {
  db::FieldType type;
  const char* name;
};
constexpr TypeName kTypeNames[] = {
    {db::FieldType::Integer, "integer"}, {db::FieldType::Float, "float"},
    {db::FieldType::Currency, "currency"}, {db::FieldType::Text, "text"},
    {db::FieldType::Boolean, "boolean"}, {db::FieldType::Blob, "blob"},
};

// A type without an entry is written as "text", which agrees with the default branch of valueText.
const char* typeName(db::FieldType t) {
  for (const auto& n : kTypeNames)
    if (n.type == t) return n.name;
  return "text";
}

// The match is exact and case-sensitive. A field without a type attribute arrives as "" and is
// refused, and t keeps its value on failure.
bool typeByName(std::string_view s, db::FieldType& t) {
  for (const auto& n : kTypeNames)
    if (s == n.name) {
      t = n.type;
      return true;
    }
  return false;
}

std::string toBase64(const db::Blob& b) {
  // The encoded length includes a terminating zero: three bytes need 4 characters plus 1. The
  // resize below cuts the string at that zero, leaving 4.
  std::string out(sodium_base64_ENCODED_LEN(b.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), b.data(), b.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.find('\0'));
  return out;
}

bool fromBase64(std::string_view s, db::Blob& out) {
  // Four characters carry three bytes, and the extra 3 cover an incomplete last group, so the
  // buffer is large enough: "QUJD" gets 6 bytes, of which 3 are used. The real length is set after
  // decoding.
  out.assign(s.size() / 4 * 3 + 3, 0);
  size_t len = 0;
  // Blanks and line breaks inside the text are skipped. With no end pointer passed, libsodium
  // fails on trailing characters it cannot decode instead of stopping quietly before them.
  if (sodium_base642bin(out.data(), out.size(), s.data(), s.size(), " \t\r\n", &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  out.resize(len);
  return true;
}

std::string valueText(const db::Value& v, db::FieldType t) {
  switch (t) {
    case db::FieldType::Integer: return std::to_string(v.AsInteger());
    case db::FieldType::Boolean: return v.AsBoolean() ? "1" : "0";
    case db::FieldType::Currency: return db::Value(v.AsCurrency()).AsString();
    case db::FieldType::Blob: return toBase64(v.type() == db::ValueType::Blob ? v.AsBlob()
                                                                               : db::Blob(v.AsString().begin(), v.AsString().end()));
    default: return v.AsString();
  }
}

// The value of one <v> by its field's type; false when the text is not of that type.
bool parseValue(const pugi::xml_node& v, db::FieldType t, db::Value& out) {
  // Null has its own attribute so that it stays distinct from an empty text. An empty element
  // without it is "" in a text field but is refused in an integer field, as std::stoll throws on
  // it.
  if (v.attribute("null").as_bool()) {
    out = db::Value();
    return true;
  }
  const std::string text = v.text().get();
  switch (t) {
    case db::FieldType::Integer:
    case db::FieldType::Boolean: {
      try {
        size_t used = 0;
        long long n = std::stoll(text, &used);
        // std::stoll stops at the first foreign character, so "12a" would pass as 12 without this
        // check.
        if (used != text.size()) return false;
        out = t == db::FieldType::Boolean ? db::Value(n != 0) : db::Value(n);
        return true;
      } catch (const std::exception&) {
        return false;
      }
    }
    case db::FieldType::Float: {
      try {
        size_t used = 0;
        double d = std::stod(text, &used);
        if (used != text.size()) return false;
        out = db::Value(d);
        return true;
      } catch (const std::exception&) {
        return false;
      }
    }
    case db::FieldType::Currency: {
      const auto c = db::Currency::parseStored(text);
      if (!c) return false;
      out = db::Value(*c);
      return true;
    }
    case db::FieldType::Blob: {
      db::Blob b;
      if (!fromBase64(text, b)) return false;
      out = db::Value(std::move(b));
      return true;
    }
    default:
      out = db::Value(text);
      return true;
  }
}

// Fields are read completely before the rows, because a value carries no name or type of its own:
// its position picks the field that decides how it is parsed.
bool readDocument(const pugi::xml_document& doc, TXmlTable& table, std::string& error) {
  const pugi::xml_node root = doc.child("dataset");
  if (!root) {
    error = "The file holds no <dataset>.";
    return false;
  }
  TXmlTable t;
  for (pugi::xml_node f : root.child("fields").children("field")) {
    TXmlTable::Column c;
    c.name = f.attribute("name").value();
    if (c.name.empty()) {
      error = "A field of the file has no name.";
      return false;
    }
    // The lookup ignores case, so "Code" and "CODE" count as the same field. Otherwise the second
    // could never be reached by name.
    if (t.column(c.name) >= 0) {
      error = "The field " + c.name + " appears twice in the file.";
      return false;
    }
    if (!typeByName(f.attribute("type").value(), c.type)) {
      error = "The field " + c.name + " has the unknown type \"" + f.attribute("type").value() + "\".";
      return false;
    }
    t.fields.push_back(std::move(c));
  }
  size_t rowNo = 0;
  for (pugi::xml_node r : root.child("rows").children("row")) {
    ++rowNo;
    std::vector<db::Value> row;
    for (pugi::xml_node v : r.children("v")) {
      // Checked before the value is parsed, since row.size() is the index into the fields: with
      // two fields, a third value would read past the end.
      if (row.size() == t.fields.size()) {
        error = "Row " + std::to_string(rowNo) + " has more values than the file has fields.";
        return false;
      }
      const TXmlTable::Column& c = t.fields[row.size()];
      db::Value val;
      if (!parseValue(v, c.type, val)) {
        error = "Row " + std::to_string(rowNo) + ": the value of " + c.name + " is not of type " + typeName(c.type) + ".";
        return false;
      }
      row.push_back(std::move(val));
    }
    if (row.size() != t.fields.size()) {
      error = "Row " + std::to_string(rowNo) + " has fewer values than the file has fields.";
      return false;
    }
    t.rows.push_back(std::move(row));
  }
  table = std::move(t);
  return true;
}

}  // namespace

int TXmlTable::column(std::string_view name) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (db::SameName(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

// An absent field, a row past the end and a stored null all give the same null. Code that fills
// rows by hand must give each one a value per field, as the index is not checked against the row
// itself.
db::Value TXmlTable::value(size_t row, std::string_view name) const {
  const int c = column(name);
  if (c < 0 || row >= rows.size()) return db::Value();
  return rows[row][static_cast<size_t>(c)];
}

bool SaveXmlTable(const TXmlTable& table, const std::string& path, std::string& error) {
  // sodium_init may be called repeatedly: it returns 1 when already started, so only a negative
  // result is a failure.
  if (sodium_init() < 0) {
    error = "The base64 coder could not start.";
    return false;
  }
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("dataset");
  pugi::xml_node fields = root.append_child("fields");
  for (const auto& c : table.fields) {
    pugi::xml_node f = fields.append_child("field");
    f.append_attribute("name") = c.name.c_str();
    f.append_attribute("type") = typeName(c.type);
  }
  pugi::xml_node rows = root.append_child("rows");
  for (size_t r = 0; r < table.rows.size(); ++r) {
    // The document is still only in memory here, so refusing a row leaves a file already at the
    // path untouched.
    if (table.rows[r].size() != table.fields.size()) {
      error = "Row " + std::to_string(r + 1) + " does not have one value per field.";
      return false;
    }
    pugi::xml_node row = rows.append_child("row");
    for (size_t i = 0; i < table.fields.size(); ++i) {
      pugi::xml_node v = row.append_child("v");
      const db::Value& val = table.rows[r][i];
      if (val.isNull())
        v.append_attribute("null") = "1";
      else
        v.text().set(valueText(val, table.fields[i].type).c_str());
    }
  }
  if (!doc.save_file(path.c_str(), "  ", pugi::format_default, pugi::encoding_utf8)) {
    error = "The file " + path + " could not be written.";
    return false;
  }
  return true;
}

bool LoadXmlTable(const std::string& path, TXmlTable& table, std::string& error) {
  if (sodium_init() < 0) {
    error = "The base64 coder could not start.";
    return false;
  }
  pugi::xml_document doc;
  // The encoding is fixed to UTF-8, the one SaveXmlTable writes, rather than guessed from the
  // first bytes.
  const pugi::xml_parse_result r = doc.load_file(path.c_str(), pugi::parse_default, pugi::encoding_utf8);
  if (!r) {
    error = "The file " + path + " could not be read: " + r.description();
    return false;
  }
  return readDocument(doc, table, error);
}

bool LoadXmlTable(std::istream& in, TXmlTable& table, std::string& error) {
  if (sodium_init() < 0) {
    error = "The base64 coder could not start.";
    return false;
  }
  pugi::xml_document doc;
  const pugi::xml_parse_result r = doc.load(in, pugi::parse_default, pugi::encoding_utf8);
  if (!r) {
    error = std::string("The data could not be read: ") + r.description();
    return false;
  }
  return readDocument(doc, table, error);
}
