#include "mainlink/exchange/PackageXml.h"

#include "mainlink/exchange/MasterDataTables.h"
#include "mainlink/exchange/PackageTexts.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/ui/controls/TypedText.h"

namespace exchange {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}

std::string ElementName(pugi::xml_node row) { return row.name(); }

// Whether text[i..] is a character reference to the character 0 ("&#0;", "&#x00;"): the
// parser would cut the value there.
bool NulReferenceAt(std::string_view t, size_t i) {
  if (t.compare(i, 2, "&#") != 0) return false;
  i += 2;
  const bool hex = i < t.size() && (t[i] == 'x' || t[i] == 'X');
  if (hex) ++i;
  const size_t digits = i;
  while (i < t.size() && t[i] == '0') ++i;
  return i > digits && i < t.size() && t[i] == ';';
}

bool HoldsNulReference(std::string_view t) {
  for (size_t i = t.find("&#"); i != std::string_view::npos; i = t.find("&#", i + 1))
    if (NulReferenceAt(t, i)) return true;
  return false;
}

// The field an attribute of a row stands for, as a user reads it: the column of the
// master-data table its parent names, else the attribute's own name.
std::string FieldOf(pugi::xml_node row, const char* attr) {
  if (const MasterTable* t = MasterTableByTN(row.parent().attribute("TN").value()))
    for (const Column& c : t->columns)
      if (std::string_view(c.attr) == attr) return c.column;
  return attr;
}

// Where a row stands, for a refusal: its table (TN) or element, and its place among its
// siblings.
std::string RowWhere(pugi::xml_node row, int& place) {
  place = 0;
  for (pugi::xml_node n = row; n; n = n.previous_sibling())
    if (n.type() == pugi::node_element) ++place;
  const pugi::xml_attribute tn = row.parent().attribute("TN");
  if (!tn) return row.parent() == row.root() ? ElementName(row) : ElementName(row.parent());
  // A master-data row is named by its key, as the reader names it.
  std::string where = tn.value();
  if (const MasterTable* t = MasterTableByTN(where))
    for (const Column& c : t->columns)
      if (db::SameName(c.column, t->keys.front()))
        where += " " + sys::PrintableText(row.attribute(c.attr).value(), sys::TextLines::One);
  return where;
}

// The first attribute (depth first) whose raw text refers to the character 0, as a refusal
// naming its row and field.
std::string NulRefusal(const std::string& text) {
  pugi::xml_document raw;
  if (!raw.load_buffer(text.data(), text.size(), pugi::parse_default & ~pugi::parse_escapes, pugi::encoding_utf8))
    return text::NotXml("U+0000");
  std::string found;
  struct Walker : pugi::xml_tree_walker {
    std::string& out;
    explicit Walker(std::string& o) : out(o) {}
    bool for_each(pugi::xml_node& n) override {
      for (pugi::xml_attribute a : n.attributes()) {
        if (!HoldsNulReference(a.value())) continue;
        int place = 0;
        const std::string where = RowWhere(n, place);
        const std::optional<ui::BiStr> why = ui::CharacterRefusal(std::string(1, '\0'), sys::TextLines::Many);
        out = text::InRow(where, place, text::BadText(FieldOf(n, a.name()), *why));
        return false;
      }
      return true;
    }
  } walker(found);
  raw.traverse(walker);
  return found.empty() ? text::NotXml("U+0000") : found;
}

}  // namespace

std::vector<int> TextLimits(db::Connection& c, const std::string& table, const std::vector<Column>& columns) {
  std::vector<int> limits(columns.size(), 0);
  const std::vector<db::ColumnInfo> declared = c.columns(table);
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].kind != AttrKind::Text) continue;
    for (const db::ColumnInfo& d : declared)
      if (db::SameName(d.name, columns[i].column)) limits[i] = db::DeclaredTextSize(d.declaredType);
  }
  return limits;
}

std::string SelectList(const std::vector<Column>& columns) {
  std::string s;
  for (const auto& c : columns) {
    if (!s.empty()) s += ", ";
    if (c.zeroWhenNull)
      s += std::string("COALESCE(") + c.column + ", 0) As " + c.column;
    else
      s += c.column;
  }
  return s;
}

std::string AttrText(const db::Value& v, AttrKind kind) {
  switch (kind) {
    case AttrKind::Int:
      return std::to_string(v.AsInteger());
    case AttrKind::Money:
      return v.AsCurrency().toString();
    case AttrKind::Flag:
      return v.AsBoolean() ? "-1" : "0";
    case AttrKind::Text:
      break;
  }
  return v.AsString();
}

bool ColumnAttr(const Column& c, const db::Value& v, std::string& scratch, std::string_view& text) {
  if (v.isNull()) {
    if (c.null != NullForm::Word) return false;
    text = "Null";
    return true;
  }
  switch (c.kind) {
    case AttrKind::Flag:
      text = v.AsBoolean() ? "-1" : "0";
      return true;
    case AttrKind::Text:
      if (v.isText()) {
        text = v.text();
        return true;
      }
      break;
    case AttrKind::Int:
    case AttrKind::Money:
      break;
  }
  scratch = AttrText(v, c.kind);
  text = scratch;
  return true;
}

void PutAttr(pugi::xml_node row, const Column& c, const db::Value& v) {
  std::string scratch;
  std::string_view text;
  if (ColumnAttr(c, v, scratch, text)) row.append_attribute(c.attr).set_value(text.data(), text.size());
}

void PutAttr(pugi::xml_node row, const char* name, const std::string& text) {
  row.append_attribute(name).set_value(text.data(), text.size());
}

void PutAttr(pugi::xml_node row, const char* name, long long number) { row.append_attribute(name).set_value(number); }

std::optional<int64_t> ParseInt(std::string_view t) {
  size_t i = 0;
  const bool neg = !t.empty() && t[0] == '-';
  if (neg) i = 1;
  if (i == t.size() || t.size() - i > 19) return std::nullopt;
  uint64_t v = 0;
  for (; i < t.size(); ++i) {
    if (!IsDigit(t[i])) return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(t[i] - '0');
  }
  if (v > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}

std::optional<Currency> ParseMoney(std::string_view t) {
  // Digits with at most one ".", an optional leading "-": Currency::parse would also take
  // blanks around the number and a "+".
  size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    if (IsDigit(t[i]))
      digits = true;
    else if (t[i] == '.' && !point)
      point = true;
    else
      return std::nullopt;
  }
  if (!digits) return std::nullopt;
  return Currency::parseStored(t);
}

bool ReadColumn(pugi::xml_node row, const Column& c, db::Value& out, std::string& error, int limit) {
  const pugi::xml_attribute a = row.attribute(c.attr);
  if (!a) {
    if (c.null == NullForm::Required) {
      error = text::MissingAttr(ElementName(row), c.attr);
      return false;
    }
    out = db::Value();
    return true;
  }
  const std::string_view t = a.value();
  if (c.null == NullForm::Word && (t.empty() || t == "Null")) {
    out = db::Value();
    return true;
  }
  switch (c.kind) {
    case AttrKind::Text: {
      // The rules of the box that takes this text on a screen, in its words.
      size_t chars = 0;
      if (limit > 0)
        for (const char ch : t) chars += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
      if (sys::ForbiddenCharacter(t, c.lines) || chars > static_cast<size_t>(limit)) {
        const std::string typed(t);
        std::optional<ui::BiStr> why = ui::CharacterRefusal(typed, c.lines);
        if (!why) why = ui::LengthRefusal(typed, limit);
        if (why) {
          error = text::BadText(c.column, *why);
          return false;
        }
      }
      out = db::Value(t);
      return true;
    }
    case AttrKind::Int:
    case AttrKind::Flag:
      if (auto v = ParseInt(t)) {
        out = c.kind == AttrKind::Flag ? db::Value(*v != 0 ? 1 : 0) : db::Value(static_cast<long long>(*v));
        return true;
      }
      break;
    case AttrKind::Money:
      if (auto v = ParseMoney(t)) {
        out = db::Value(*v);
        return true;
      }
      break;
  }
  error = text::BadValue(ElementName(row), c.attr, std::string(t));
  return false;
}

bool ReadInt(pugi::xml_node row, const char* attr, int64_t& out, std::string& error) {
  db::Value v;
  if (!ReadColumn(row, Column{attr, attr, AttrKind::Int, NullForm::Required}, v, error)) return false;
  out = v.AsInteger();
  return true;
}

bool ReadText(pugi::xml_node row, const char* attr, std::string& out, std::string& error) {
  const pugi::xml_attribute a = row.attribute(attr);
  if (!a) {
    error = text::MissingAttr(ElementName(row), attr);
    return false;
  }
  out = a.value();
  return true;
}

std::string DocumentText(const pugi::xml_document& doc) {
  struct ToString : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
  } out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(out.text);
}

Loaded LoadPackage(const std::string& text, pugi::xml_document& doc, std::string& error, const char* kind) {
  if (text.empty()) return Loaded::Empty;
  if (!ValidUtf8(text)) {
    error = text::NotUtf8();
    return Loaded::Failed;
  }
  // The parser would take "&#0;" as the end of its value, cutting the text silently.
  if (HoldsNulReference(text)) {
    error = NulRefusal(text);
    return Loaded::Failed;
  }
  const pugi::xml_parse_result r =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (r.status == pugi::status_no_document_element) {
    error = text::NoDocument();
    return Loaded::Failed;
  }
  if (!r) {
    error = text::NotXml(std::string(r.description()) + " (" + std::to_string(r.offset) + ")");
    return Loaded::Failed;
  }
  if (!doc.document_element()) {
    error = text::NoDocument();
    return Loaded::Failed;
  }
  if (kind && std::string_view(doc.document_element().name()) != kind) {
    error = text::WrongKind(doc.document_element().name(), kind);
    return Loaded::Failed;
  }
  return Loaded::Document;
}

std::vector<pugi::xml_node> Elements(pugi::xml_node parent) {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) out.push_back(n);
  return out;
}

}  // namespace exchange
