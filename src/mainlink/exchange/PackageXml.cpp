#include "mainlink/exchange/PackageXml.h"

#include "mainlink/exchange/MasterDataTables.h"
#include "mainlink/exchange/PackageTexts.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/ui/controls/TypedText.h"

#include <cctype>
#include <cstdio>

namespace exchange {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number as a package writes one: an optional "-", digits, and decimals after a ".".
bool IsNumberForm(std::string_view t) {
  size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
  const size_t start = i;
  while (i < t.size() && IsDigit(t[i])) ++i;
  if (i == start) return false;
  if (i == t.size()) return true;
  if (t[i] != '.' || ++i == t.size()) return false;
  while (i < t.size() && IsDigit(t[i])) ++i;
  return i == t.size();
}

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

// A numeric character reference at text[i..] ("&#65;", "&#x41;") to what no text holds: the
// character 0, a surrogate, or past U+10FFFF. The parser would cut the value at the first
// and wrap the others into other characters. The reference's own text goes in `ref`.
bool BadReferenceAt(std::string_view t, size_t i, std::string_view& ref, bool& nul) {
  if (t.compare(i, 2, "&#") != 0) return false;
  size_t k = i + 2;
  const bool hex = k < t.size() && (t[k] == 'x' || t[k] == 'X');
  if (hex) ++k;
  const size_t digits = k;
  uint64_t cp = 0;
  bool past = false;
  for (; k < t.size(); ++k) {
    const char c = t[k];
    int d;
    if (IsDigit(c))
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    cp = cp * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    if (cp > 0x10FFFF) {
      past = true;
      cp = 0x110000;  // stays past however many digits follow
    }
  }
  if (k == digits || k >= t.size() || t[k] != ';') return false;  // not a reference: the parser says so
  nul = cp == 0;
  if (!nul && !past && !(cp >= 0xD800 && cp <= 0xDFFF)) return false;
  ref = t.substr(i, k + 1 - i);
  return true;
}

// The first bad reference of a text (see BadReferenceAt).
bool HoldsBadReference(std::string_view t, std::string_view& ref, bool& nul) {
  for (size_t i = t.find("&#"); i != std::string_view::npos; i = t.find("&#", i + 1))
    if (BadReferenceAt(t, i, ref, nul)) return true;
  return false;
}

// The field an attribute of a row stands for, as a user reads it: the column of the
// master-data table its parent names, else the attribute's own name.
std::string FieldOf(pugi::xml_node row, const char* attr) {
  if (const MasterTable* t = MasterTableByTN(row.parent().attribute("TN").value()))
    for (const Column& c : t->columns)
      if (std::string_view(c.attr) == attr) return c.column;
  // A stock row's short names.
  if (std::string_view(row.parent().name()) == "Items_stock") {
    static const std::pair<const char*, const char*> stock[] = {{"I", "Item_id"},  {"B", "Batch_id"},
                                                                {"E", "Exp_date"}, {"QI", "Qty_in"},
                                                                {"QO", "Qty_out"}, {"QB", "Qty_book"}};
    for (const auto& [a, column] : stock)
      if (std::string_view(a) == attr) return column;
  }
  return attr;
}

// A refusal said where its row stands: its table (TN) or element, the record it belongs to
// when known, and its place among its siblings, as the readers of the packages say it.
std::string InItsRow(pugi::xml_node row, const std::string& why) {
  // Counted among the rows of its kind: a request's first line is its row 1, whatever
  // header comes before it.
  int place = 0;
  for (pugi::xml_node n = row; n; n = n.previous_sibling())
    if (n.type() == pugi::node_element && std::string_view(n.name()) == row.name()) ++place;
  const pugi::xml_node parent = row.parent();
  const pugi::xml_attribute tn = parent.attribute("TN");
  if (!tn) {
    if (parent == row.root()) return text::InRow(ElementName(row), place, why);
    // A voucher's line is said with its voucher's number.
    if (std::string_view(parent.name()) == "Transfer")
      if (const std::optional<int64_t> voucher = ParseInt(parent.attribute("Trans_Id").value()))
        return text::InVoucherLine(*voucher, place, why);
    return text::InRow(ElementName(parent), place, why);
  }
  // A master-data row is named by its key, as the reader names it.
  std::string record;
  if (const MasterTable* t = MasterTableByTN(tn.value()))
    for (const Column& c : t->columns)
      if (db::SameName(c.column, t->keys.front())) record = text::Quote(row.attribute(c.attr).value());
  return text::InRow(tn.value(), place, why, record);
}

// The first attribute (depth first) whose raw text holds a bad reference, as a refusal
// naming its row and field.
std::string BadReferenceRefusal(const std::string& text) {
  pugi::xml_document raw;
  if (!raw.load_buffer(text.data(), text.size(), pugi::parse_default & ~pugi::parse_escapes, pugi::encoding_utf8))
    return text::NotXml(text::NoSuchCharacterReason());
  std::string found;
  struct Walker : pugi::xml_tree_walker {
    std::string& out;
    explicit Walker(std::string& o) : out(o) {}
    bool for_each(pugi::xml_node& n) override {
      for (pugi::xml_attribute a : n.attributes()) {
        std::string_view ref;
        bool nul = false;
        if (!HoldsBadReference(a.value(), ref, nul)) continue;
        const ui::BiStr why = nul ? *ui::CharacterRefusal(std::string(1, '\0'), sys::TextLines::Many)
                                  : text::NoSuchCharacter(std::string(ref));
        out = InItsRow(n, text::BadText(FieldOf(n, a.name()), why));
        return false;
      }
      return true;
    }
  } walker(found);
  raw.traverse(walker);
  return found.empty() ? text::NotXml(text::NoSuchCharacterReason()) : found;
}

// A floating number as a refusal shows it ("1e+300").
std::string FloatText(const db::Value& v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v.AsFloat());
  return buf;
}

// A declared integer type's range ("smallint", "integer", "bigint" and their spellings).
void IntegerRange(const std::string& declared, int64_t& least, int64_t& most) {
  std::string d;
  for (const char ch : declared) d += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (d.find("bigint") != std::string::npos || d.find("int8") != std::string::npos) return;
  if (d.find("smallint") != std::string::npos || d.find("int2") != std::string::npos) {
    least = INT16_MIN;
    most = INT16_MAX;
  } else if (d.find("int") != std::string::npos) {
    least = INT32_MIN;
    most = INT32_MAX;
  }
}

// The rule of a declared column, its kind and lines given.
ColumnRule RuleOf(const db::ColumnInfo& d, AttrKind kind, sys::TextLines lines) {
  ColumnRule r;
  r.column = d.name;
  r.kind = kind;
  r.lines = lines;
  if (kind == AttrKind::Text) r.textLimit = db::DeclaredTextSize(d.declaredType);
  if (kind == AttrKind::Int) IntegerRange(d.declaredType, r.least, r.most);
  return r;
}

}  // namespace

std::vector<ColumnRule> ColumnRules(db::Connection& c, const std::string& table, const std::vector<Column>& columns) {
  std::vector<ColumnRule> rules;
  const std::vector<db::ColumnInfo> declared = c.columns(table);
  for (const Column& col : columns) {
    ColumnRule r{col.column, col.kind, col.lines};
    for (const db::ColumnInfo& d : declared)
      if (db::SameName(d.name, col.column)) {
        r = RuleOf(d, col.kind, col.lines);
        r.column = col.column;
      }
    // A flag travels as a number and is stored as 0 or 1 whatever the column's width.
    if (col.kind == AttrKind::Flag) {
      r.least = INT64_MIN;
      r.most = INT64_MAX;
    }
    rules.push_back(std::move(r));
  }
  return rules;
}

std::optional<ColumnRule> DeclaredRule(db::Connection& c, const std::string& table, const std::string& column) {
  for (db::ColumnInfo d : c.columns(table)) {
    if (!db::SameName(d.name, column)) continue;
    d.name = column;  // as the caller spells it (PostgreSQL answers in lower case)
    switch (db::FieldTypeFromDeclared(d.declaredType)) {
      case db::FieldType::Integer:
      case db::FieldType::Boolean:
        return RuleOf(d, AttrKind::Int, sys::TextLines::One);
      case db::FieldType::Currency:
      case db::FieldType::Float:
        return RuleOf(d, AttrKind::Money, sys::TextLines::One);
      case db::FieldType::Text: {
        // A text without a length is a memo: it takes line breaks.
        const bool memo = db::DeclaredTextSize(d.declaredType) == 0;
        return RuleOf(d, AttrKind::Text, memo ? sys::TextLines::Many : sys::TextLines::One);
      }
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

bool FitsRule(const ColumnRule& rule, const db::Value& v, std::string& error) {
  if (v.isNull()) return true;
  switch (rule.kind) {
    case AttrKind::Text: {
      // The rules of the box that takes this text on a screen, in its words.
      if (!v.isText()) break;
      const std::string& t = v.text();
      std::optional<ui::BiStr> why = ui::CharacterRefusal(t, rule.lines);
      if (!why) why = ui::LengthRefusal(t, rule.textLimit);
      if (!why) return true;
      error = text::BadText(rule.column, *why);
      return false;
    }
    case AttrKind::Int:
    case AttrKind::Flag: {
      // A number written with an exponent and past every amount ("1e300").
      if (v.type() == db::ValueType::Float) {
        error = text::BadText(rule.column, text::OutOfRange(FloatText(v), rule.least, rule.most));
        return false;
      }
      if (v.type() != db::ValueType::Integer) break;
      const long long n = v.AsInteger();
      if (n >= rule.least && n <= rule.most) return true;
      error = text::BadText(rule.column, text::OutOfRange(std::to_string(n), rule.least, rule.most));
      return false;
    }
    case AttrKind::Money: {
      if (v.type() == db::ValueType::Integer) {
        const long long units = Currency::kLimitRaw / Currency::kScale;
        if (v.AsInteger() <= units && v.AsInteger() >= -units) return true;
        error = text::BadText(rule.column, text::AmountOutOfRange(std::to_string(v.AsInteger())));
        return false;
      }
      if (v.type() == db::ValueType::Float) {
        error = text::BadText(rule.column, text::AmountOutOfRange(FloatText(v)));
        return false;
      }
      if (v.type() != db::ValueType::Currency) break;
      if (v.AsCurrency().inRange()) return true;
      error = text::BadText(rule.column, text::AmountOutOfRange(v.AsCurrency().toString()));
      return false;
    }
  }
  error = text::BadText(rule.column, text::NotOfKind(rule.kind == AttrKind::Text));
  return false;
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

bool FitsDeclared(db::Connection& c, const std::string& table, const std::string& column, const db::Value& v,
                  std::string& error) {
  const std::optional<ColumnRule> rule = DeclaredRule(c, table, column);
  return !rule || FitsRule(*rule, v, error);
}

bool ReadColumn(pugi::xml_node row, const Column& c, db::Value& out, std::string& error, const ColumnRule* rule) {
  const pugi::xml_attribute a = row.attribute(c.attr);
  if (!a) {
    if (c.null == NullForm::Required) {
      error = text::MissingAttr(ElementName(row), c.column);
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
  bool read = false;
  switch (c.kind) {
    case AttrKind::Text:
      out = db::Value(t);
      read = true;
      break;
    case AttrKind::Int:
    case AttrKind::Flag:
      if (auto v = ParseInt(t)) {
        out = c.kind == AttrKind::Flag ? db::Value(*v != 0 ? 1 : 0) : db::Value(static_cast<long long>(*v));
        read = true;
      }
      break;
    case AttrKind::Money:
      if (auto v = ParseMoney(t)) {
        out = db::Value(*v);
        read = true;
      }
      break;
  }
  if (!read) {
    // Digits that no column's number holds are too big, not badly written.
    const bool digits = IsNumberForm(t);
    if (digits && c.kind == AttrKind::Money)
      error = text::BadText(c.column, text::AmountOutOfRange(std::string(t)));
    else if (digits && c.kind != AttrKind::Text && t.find('.') == std::string_view::npos)
      error = text::BadText(c.column, text::OutOfRange(std::string(t), rule ? rule->least : INT64_MIN,
                                                       rule ? rule->most : INT64_MAX));
    else
      error = text::BadText(c.column, text::NotANumber(std::string(t)));
    return false;
  }
  if (rule) return FitsRule(*rule, out, error);
  // Without the column's rule a text is held to the characters a box takes all the same.
  return FitsRule(ColumnRule{c.column, c.kind, c.lines}, out, error);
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
  // The parser would take "&#0;" as the end of its value and wrap a reference past U+10FFFF
  // into another character (the character 0 among them), changing the text silently.
  std::string_view ref;
  bool nul = false;
  if (HoldsBadReference(text, ref, nul)) {
    error = BadReferenceRefusal(text);
    return Loaded::Failed;
  }
  const pugi::xml_parse_result r =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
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
  // No package declares a document type: its entities would be left in the values as
  // written ("&d;").
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_doctype) {
      error = text::Pick(text::DoctypeNoPackagePair());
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
