/*
 * Builds SQL conditions from typed lists and program values, either as finished text or as "?"
 * placeholders with their values. A typed list has its digits converted, is split into items, and
 * each item becomes a condition that AddCriteria joins to the others with " Or ". The list
 * builders that return text clear the caller's Criteria before they check anything, so a refusal
 * leaves it empty. The text and Bound builders of a pair share the splitting helpers, and a change
 * to the accepted syntax has to be made in both.
 */
#include "frame/routines/Criteria.h"

#include <charconv>
#include <vector>

#include "foundation/routines/Messages.h"
#include "frame/routines/FindText.h"
#include "platform/ui/controls/Edit.h"

namespace {

std::string Column(const std::string& Prefix, const std::string& Field) {
  const bool blank = Prefix.find_first_not_of(' ') == std::string::npos;
  return blank ? Field : Prefix + "." + Field;
}

bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// Items of a typed list; empty items (two separators in a row, one at either end) dropped.
std::vector<std::string> SplitItems(const std::string& text, const char* separators) {
  std::vector<std::string> items;
  std::string current;
  for (char c : text) {
    if (std::string_view(separators).find(c) != std::string_view::npos) {
      // The clear below is needed because a moved-from string has an unspecified value.
      if (!current.empty()) items.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) items.push_back(std::move(current));
  return items;
}

// A whole number written with digits only, in plain decimal ("007" gives "7"); "" when the
// text is not one (empty, a sign, a letter, a decimal point, too large).
std::string WholeNumber(const std::string& text) {
  // The digit test comes first because from_chars would accept a minus sign and stop quietly at
  // the first other character.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return {};
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return {};
  // Writing the parsed value back drops leading zeros, so what reaches the SQL text is never the
  // typed string itself.
  return std::to_string(value);
}

// The first two parts of a range item split at "-" (a third part is ignored).
void SplitRange(const std::string& item, std::string& from, std::string& to) {
  // "5-9-12" gives "5" and "9". An open end gives an empty part: "5-" leaves to empty and "-5"
  // leaves from empty.
  const auto dash = item.find('-');
  from = item.substr(0, dash);
  const auto rest = item.substr(dash + 1);
  to = rest.substr(0, rest.find('-'));
}

// A whole number that a 32-bit column holds, for binding; refused otherwise.
db::Value BoundNumber(const std::string& text);

[[noreturn]] void RefuseNoNumbers() { RaiseError(LangText("لاتوجد أرقام.", "No numbers.")); }
[[noreturn]] void RefuseNoData() { RaiseError(LangText("لاتوجد بيانات.", "No data entered.")); }

db::Value BoundNumber(const std::string& text) {
  const std::string n = WholeNumber(text);
  // Ten digits are the most a 32-bit value needs; 2147483648 passes this test and is refused by
  // the value test below.
  if (n.empty() || n.size() > 10) RefuseNoNumbers();
  const long long value = std::stoll(n);
  if (value > 2147483647LL) RefuseNoNumbers();
  return db::Value(static_cast<int>(value));
}

std::string RemoveBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
  return out;
}

}  // namespace

std::string QuotedSqlText(const std::string& value) {
  std::string out = "'";
  for (char c : value) {
    out += c;
    // Doubling keeps a quote inside the literal: O'1 becomes 'O''1'.
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

// Only the new condition is put in parentheses, not the Criteria already there. Adding c with And
// to "(a) Or (b)" gives "(a) Or (b) And (c)", which SQL reads as a or (b and c). To keep an Or
// list together, pass it as the Condition.
std::string& AddCriteria(const std::string& Condition, std::string& Criteria, bool UseAnd) {
  if (IsBlank(Condition)) return Criteria;
  if (!IsBlank(Criteria)) Criteria += UseAnd ? " And " : " Or ";
  Criteria += "(" + Condition + ")";
  return Criteria;
}

BoundCriteria& AddCriteria(const BoundCriteria& Condition, BoundCriteria& Criteria, bool UseAnd) {
  if (IsBlank(Condition.sql)) return Criteria;
  if (!IsBlank(Criteria.sql)) Criteria.sql += UseAnd ? " And " : " Or ";
  Criteria.sql += "(" + Condition.sql + ")";
  // Values are appended in the same order as their text, so the nth "?" keeps matching the nth
  // value.
  Criteria.params.insert(Criteria.params.end(), Condition.params.begin(), Condition.params.end());
  return Criteria;
}

// Blanks separate items, so a range must be typed without them: "5 - 9" yields a lone "-" and is
// refused. Bounds are not swapped, so "9-5" matches no row. The result has no outer parentheses
// around its Or list.
std::string& NumberListCriteria(const std::string& Typed, const std::string& Field, std::string& Criteria) {
  // The converted text is a separate string made before Criteria is cleared, so the clearing
  // cannot touch it.
  const std::string Text = ui::LatinDigits(Typed);
  Criteria.clear();
  if (IsBlank(Text)) RefuseNoNumbers();
  std::string built;
  for (const std::string& item : SplitItems(Text, " ,\t")) {
    std::string condition;
    if (item.find('-') == std::string::npos) {
      const std::string n = WholeNumber(item);
      if (n.empty()) RefuseNoNumbers();
      condition = Field + " = " + n;
    } else {
      std::string from, to;
      SplitRange(item, from, to);
      from = WholeNumber(from);
      to = WholeNumber(to);
      if (from.empty() || to.empty()) RefuseNoNumbers();
      condition = Field + " Between " + from + " And " + to;
    }
    AddCriteria(condition, built, false);
  }
  // Nothing but separators: no condition would select every row.
  if (built.empty()) RefuseNoNumbers();
  // Assigned only once every item has passed, so a list refused halfway leaves no partial
  // condition.
  Criteria = built;
  return Criteria;
}

BoundCriteria NumberListCriteriaBound(const std::string& Typed, const std::string& Field) {
  const std::string Text = ui::LatinDigits(Typed);
  if (IsBlank(Text)) RefuseNoNumbers();
  BoundCriteria built;
  for (const std::string& item : SplitItems(Text, " ,\t")) {
    BoundCriteria condition;
    if (item.find('-') == std::string::npos) {
      condition.sql = Field + " = ?";
      // BoundNumber refuses by not returning, so every placeholder has its value.
      condition.params = {BoundNumber(item)};
    } else {
      std::string from, to;
      SplitRange(item, from, to);
      condition.sql = Field + " Between ? And ?";
      condition.params = {BoundNumber(from), BoundNumber(to)};
    }
    AddCriteria(condition, built, false);
  }
  // Separators alone pass the blank test above, and an empty condition would leave the query
  // unfiltered.
  if (built.empty()) RefuseNoNumbers();
  return built;
}

BoundCriteria TextListCriteriaBound(const std::string& Typed, const std::string& Field) {
  const std::string Text = ui::LatinDigits(Typed);
  if (IsBlank(Text)) RefuseNoData();
  BoundCriteria built;
  // With blanks removed, "B1 - B9" works as a range, unlike in the number lists, but a value typed
  // with an inner blank is searched without it.
  for (const std::string& item : SplitItems(RemoveBlanks(Text), ",")) {
    BoundCriteria condition;
    // Any "-" makes the item a range, and both ends are compared as text, not as numbers.
    if (item.find('-') == std::string::npos) {
      condition.sql = Field + " = ?";
      condition.params = {item};
    } else {
      std::string from, to;
      SplitRange(item, from, to);
      // The two comparisons are joined by And inside one condition, which AddCriteria then wraps,
      // so the Or between items cannot split them.
      condition.sql = "(" + Field + " >= ?) And (" + Field + " <= ?)";
      condition.params = {from, to};
    }
    AddCriteria(condition, built, false);
  }
  if (built.empty()) RefuseNoData();
  return built;
}

std::string& TextListCriteria(const std::string& Typed, const std::string& Field, std::string& Criteria) {
  const std::string Text = ui::LatinDigits(Typed);
  Criteria.clear();
  if (IsBlank(Text)) RefuseNoData();
  std::string built;
  for (const std::string& item : SplitItems(RemoveBlanks(Text), ",")) {
    std::string condition;
    if (item.find('-') == std::string::npos) {
      condition = Field + " = " + QuotedSqlText(item);
    } else {
      std::string from, to;
      SplitRange(item, from, to);
      // Both ends go through QuotedSqlText, since in this form typed text becomes part of the
      // statement.
      condition = "(" + Field + " >= " + QuotedSqlText(from) + ") And (" + Field + " <= " + QuotedSqlText(to) + ")";
    }
    AddCriteria(condition, built, false);
  }
  if (built.empty()) RefuseNoData();
  Criteria = built;
  return Criteria;
}

std::string& InListCriteria(const std::string& Typed, const std::string& Field, std::string& Criteria) {
  const std::string Text = ui::LatinDigits(Typed);
  Criteria.clear();
  // The allowed set has no "-", so ranges are refused here, and so is a tab.
  if (Text.find_first_not_of("0123456789 ,") != std::string::npos) RefuseNoNumbers();
  std::string list;
  for (const std::string& item : SplitItems(Text, " ,")) {
    const std::string n = WholeNumber(item);
    if (n.empty()) RefuseNoNumbers();  // too large for a whole number
    if (!list.empty()) list += ",";
    list += n;
  }
  // An empty list is not refused as in the other list builders: Criteria stays empty, and the
  // caller decides what no restriction means.
  if (!list.empty()) Criteria = "(" + Field + " In (" + list + "))";
  return Criteria;
}

BoundCriteria InListCriteriaBound(const std::string& Typed, const std::string& Field) {
  const std::string Text = ui::LatinDigits(Typed);
  if (Text.find_first_not_of("0123456789 ,") != std::string::npos) RefuseNoNumbers();
  BoundCriteria built;
  std::string marks;
  for (const std::string& item : SplitItems(Text, " ,")) {
    // One value and one mark are added per item, so "4, 7" gives "?,?" with 4 and 7.
    built.params.push_back(BoundNumber(item));
    marks += marks.empty() ? "?" : ",?";
  }
  if (!marks.empty()) built.sql = "(" + Field + " In (" + marks + "))";
  return built;
}

// Replaces Criteria rather than adding to it. The two parts have no outer parentheses, so pass the
// result through AddCriteria before joining it with Or.
std::string& YearMonthCriteria(int Year, int Month, const std::string& Prefix, std::string& Criteria) {
  Criteria = "(" + Column(Prefix, "Year_id") + "=" + std::to_string(Year) + ") And (" +
             Column(Prefix, "Month_id") + "=" + std::to_string(Month) + ")";
  return Criteria;
}

std::string& TransCriteria(int Trans_type, int Trans_id, std::string& Criteria) {
  std::string inner;
  AddCriteria("Trans_type=" + std::to_string(Trans_type), inner, true);
  // The second call finds inner filled and writes the " And " itself; the outer parentheses then
  // make the pair one unit.
  AddCriteria("Trans_id=" + std::to_string(Trans_id), inner, true);
  Criteria = "(" + inner + ")";
  return Criteria;
}

std::string& StoreTransCriteria(int Store_id, int Trans_type, int Trans_id, std::string& Criteria) {
  std::string inner;
  AddCriteria("Store_id=" + std::to_string(Store_id), inner, true);
  AddCriteria("Trans_type=" + std::to_string(Trans_type), inner, true);
  AddCriteria("Trans_id=" + std::to_string(Trans_id), inner, true);
  Criteria = "(" + inner + ")";
  return Criteria;
}

std::string& TransIdCriteria(int Trans_id, std::string& Criteria) {
  Criteria = "(Trans_id=" + std::to_string(Trans_id) + ")";
  return Criteria;
}

std::string& ItemCriteria(const std::string& Item_id, const std::string& Prefix, std::string& Criteria) {
  Criteria = "(" + Column(Prefix, "Item_id") + " = " + QuotedSqlText(Item_id) + ")";
  return Criteria;
}

BoundCriteria ItemCriteriaBound(const std::string& Item_id, const std::string& Prefix) {
  return BoundCriteria{"(" + Column(Prefix, "Item_id") + " = ?)", {Item_id}};
}

std::string& GroupCriteria(int Group_id, const std::string& Prefix, std::string& Criteria) {
  Criteria = "(" + Column(Prefix, "Group_id") + " = " + std::to_string(Group_id) + ")";
  return Criteria;
}

std::string LikeStartsWithPattern(const std::string& Typed) {
  // The limit applies to the typed text, before escapes and the final "%" lengthen it.
  CheckFindText(Typed);
  std::string out;
  out.reserve(Typed.size() + 2);
  for (char c : Typed) {
    // The star is handled before the escaping, so its "%" stays a wildcard: 50%*a becomes 50\%%a%.
    // An empty text becomes "%" alone.
    if (c == '*') {
      out += '%';
      continue;
    }
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  out += '%';
  return out;
}
