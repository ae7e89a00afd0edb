#pragma once
// Builders of the Where parts of SQL text: each condition in parentheses, joined by
// " And " or " Or ", numbers bare (plain decimal, no grouping), text values quoted.
//
// Text values typed by a user never change a statement's meaning: the text forms double
// every single quote inside a value; the Bound forms return "?" placeholders and the
// values to bind, which is what new code should use.
//
// Field and Prefix (a table alias) are written by the program, never typed by a user. A
// blank Prefix writes the bare column, otherwise Prefix + "." + column.
//
// The list builders refuse what they cannot turn into a sound condition with the session's
// message and the silent abort (RaiseError): a blank list, a list with nothing but
// separators, a number list with an item that is not a whole number.
#include <string>

#include "platform/db/Value.h"

namespace db {
class Field;
}

// A condition with "?" placeholders and the values to bind to them, in order.
struct BoundCriteria {
  std::string sql;
  db::Params params;
  bool empty() const { return sql.empty(); }
};

// A text value as an SQL literal: between single quotes, quotes inside doubled.
std::string QuotedSqlText(const std::string& value);

// Appends "(" + Condition + ")" to Criteria, preceded by " And " (UseAnd) or " Or " when
// Criteria is not blank. A blank Condition leaves Criteria unchanged.
std::string& AddCriteria(const std::string& Condition, std::string& Criteria, bool UseAnd = true);
BoundCriteria& AddCriteria(const BoundCriteria& Condition, BoundCriteria& Criteria, bool UseAnd = true);

// Numbers and ranges for an integer column: "1,3 5-9" gives
// (Trans_id = 1) Or (Trans_id = 3) Or (Trans_id Between 5 And 9). Separators are blanks and
// ","; empty items are skipped. Refused: a blank text or no item ("No numbers."), an item
// or range bound that is not a whole number ("No numbers.").
std::string& NumberListCriteria(const std::string& Text, const std::string& Field, std::string& Criteria);

// The same conditions with every number a bound 32-bit value ("?" in the text): what a
// screen builds from typed numbers. A number beyond 32 bits is refused as "No numbers.".
BoundCriteria NumberListCriteriaBound(const std::string& Text, const std::string& Field);

// Values and ranges for a text column; blanks are removed first and "," separates items:
// "A10,B1-B9" gives (Item_id = 'A10') Or ((Item_id >= 'B1') And (Item_id <= 'B9')).
// Refused: a blank text or no item ("No data entered.").
std::string& TextListCriteria(const std::string& Text, const std::string& Field, std::string& Criteria);
BoundCriteria TextListCriteriaBound(const std::string& Text, const std::string& Field);

// A list of whole numbers for an In condition: "4, 7 12" gives (Store_id In (4,7,12)).
// Only digits, blanks and "," are allowed ("No numbers." otherwise); empty items are
// skipped; an empty list gives no condition.
std::string& InListCriteria(const std::string& Text, const std::string& Field, std::string& Criteria);
// The same with bound 32-bit values: "4, 7" gives (Store_id In (?,?)) with 4 and 7.
BoundCriteria InListCriteriaBound(const std::string& Text, const std::string& Field);

// (a.Year_id=2020) And (a.Month_id=3)
std::string& YearMonthCriteria(int Year, int Month, const std::string& Prefix, std::string& Criteria);
// ((Trans_type=2) And (Trans_id=15))
std::string& TransCriteria(int Trans_type, int Trans_id, std::string& Criteria);
// ((Store_id=1) And (Trans_type=2) And (Trans_id=15))
std::string& StoreTransCriteria(int Store_id, int Trans_type, int Trans_id, std::string& Criteria);
std::string& StoreTransCriteriaF(const db::Field& Store_id, const db::Field& Trans_type,
                                 const db::Field& Trans_id, std::string& Criteria);
// (Trans_id=15)
std::string& TransIdCriteria(int Trans_id, std::string& Criteria);
std::string& TransIdCriteriaF(const db::Field& Trans_id, std::string& Criteria);
// (b.Item_id = 'A10')
std::string& ItemCriteria(const std::string& Item_id, const std::string& Prefix, std::string& Criteria);
std::string& ItemCriteriaF(const db::Field& Item_id, const std::string& Prefix, std::string& Criteria);
BoundCriteria ItemCriteriaBound(const std::string& Item_id, const std::string& Prefix);
// (Group_id = 4)
std::string& GroupCriteria(int Group_id, const std::string& Prefix, std::string& Criteria);

// A typed search text as a LIKE pattern for what begins with it: "%", "_" and "\" match
// themselves (escaped with "\"), every "*" becomes "%" (the users' only wildcard), and "%"
// is appended. Bind it after "LIKE ?" followed by kLikeEscape. A text longer than
// kMaxFindChars is refused first (CheckFindText).
std::string LikeStartsWithPattern(const std::string& Typed);
inline constexpr const char* kLikeEscape = " ESCAPE '\\'";
