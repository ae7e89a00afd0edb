#pragma once
// What every exchange package shares: the XML document (one element per row, every value
// an attribute, no declaration), the text forms of values in attributes and their strict
// reading. Integers are written in decimal, amounts with "." and at most four decimals,
// yes/no flags as "-1" or "0", texts exactly as stored. A reader takes nothing else: no
// blanks around a number, no decimal comma, no exponent.
#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Money.h"
#include "platform/db/Value.h"
#include "platform/sys/TextCharacters.h"

namespace db {
class Connection;
}

namespace exchange {

enum class AttrKind { Int, Money, Flag, Text };

// What a null value becomes in the package. Omit: the attribute is left out, and a
// missing attribute reads back as null. Word: the attribute holds "Null" (an empty text
// reads back as null too). Required: the column never holds null; a missing attribute is
// malformed.
enum class NullForm { Omit, Word, Required };

// One column as it travels: attribute name, column name, kind and null form. ZeroWhenNull
// sends a missing amount as 0 (the writer's select uses COALESCE). A text is held to the
// rules of the box that takes it on a screen: one line unless `lines` says many.
struct Column {
  const char* attr;
  const char* column;
  AttrKind kind;
  NullForm null = NullForm::Omit;
  bool zeroWhenNull = false;
  sys::TextLines lines = sys::TextLines::One;
};

// What a column of the receiving table takes, as its schema declares it: a text's characters
// (0: no limit) and lines, an integer's range, an amount within what a user may type. Every
// value a package or a change brings is held to the rule of the column it fills, whatever
// the package's kind (see FitsRule).
struct ColumnRule {
  std::string column;
  AttrKind kind = AttrKind::Text;
  sys::TextLines lines = sys::TextLines::One;
  int textLimit = 0;
  int64_t least = INT64_MIN, most = INT64_MAX;
};

// The rules of the columns of `columns` in `table`, in the same order: kind and lines as the
// column travels, length and range as the schema declares them.
std::vector<ColumnRule> ColumnRules(db::Connection& c, const std::string& table, const std::vector<Column>& columns);
// The rule of one column of `table` as the schema declares it alone (a text without a
// length takes many lines); nothing for a column the table does not have.
std::optional<ColumnRule> DeclaredRule(db::Connection& c, const std::string& table, const std::string& column);
// Whether the value (null, or as a reader makes it) fits the rule; when not, `error` says
// why, naming the field, in the session's language.
bool FitsRule(const ColumnRule& rule, const db::Value& v, std::string& error);
// FitsRule with the declared rule of `table`.`column` (a column it lacks takes anything).
bool FitsDeclared(db::Connection& c, const std::string& table, const std::string& column, const db::Value& v,
                  std::string& error);

// The select list of the columns ("COALESCE(Cost, 0) As Cost" for ZeroWhenNull).
std::string SelectList(const std::vector<Column>& columns);

// The attribute text of a non-null value.
std::string AttrText(const db::Value& v, AttrKind kind);
// The attribute text of the column's value, following its null form (in `text`, which may
// point into `scratch` or the value); false when the attribute is left out.
bool ColumnAttr(const Column& c, const db::Value& v, std::string& scratch, std::string_view& text);
// Adds the value as the column's attribute, following its null form.
void PutAttr(pugi::xml_node row, const Column& c, const db::Value& v);
void PutAttr(pugi::xml_node row, const char* name, const std::string& text);
void PutAttr(pugi::xml_node row, const char* name, long long number);

// Strict readers of one attribute text.
std::optional<int64_t> ParseInt(std::string_view text);
std::optional<Currency> ParseMoney(std::string_view text);

// Reads the column's attribute of the row as the value to bind (flags as 0 or 1). False
// with the reason in `error`. The value is held to `rule` when one is given (FitsRule); a
// text always to the characters a box takes.
bool ReadColumn(pugi::xml_node row, const Column& c, db::Value& out, std::string& error,
                const ColumnRule* rule = nullptr);
// A required integer or text attribute.
bool ReadInt(pugi::xml_node row, const char* attr, int64_t& out, std::string& error);
bool ReadText(pugi::xml_node row, const char* attr, std::string& out, std::string& error);

// The document as package text.
std::string DocumentText(const pugi::xml_document& doc);

enum class Loaded { Empty, Document, Failed };
// Reads a package text: Empty for the empty text; Document when it holds a root element;
// Failed, with the reason in `error`, for text that is not UTF-8, not XML or holds no
// element, and for a value holding a character reference to no character a text holds (0,
// a surrogate, past U+10FFFF: the parser would cut or wrap it), naming its row and field. Every package names its kind by its root element (Stores, ItemsData,
// Items_stock, Item_Log_Changes_Export, Item_Stock_Log_Changes_Export, LackingRequest):
// given a kind, a package of another kind fails, naming both.
Loaded LoadPackage(const std::string& text, pugi::xml_document& doc, std::string& error, const char* kind = nullptr);

// The element children of a node, in document order.
std::vector<pugi::xml_node> Elements(pugi::xml_node parent);

}  // namespace exchange
