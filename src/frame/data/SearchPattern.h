#pragma once
// Searches by a typed text. "*" is the users' only wildcard (any run of characters);
// everything else a user types, "%" and "_" included, matches itself. The text travels as
// a bound value, never inside the statement, and Latin letter case is ignored on both
// database engines.
//
//   const std::string sql = "Select Vendor_id From Vendors Where " +
//                           LikeCriterion(conn.dialect(), "Vendor_name") + " Order By Vendor_id";
//   conn.query(sql, {UserLikePattern(typed, true)});   // names beginning with the text
#include <string>

namespace db {
class Dialect;
}

// Both patterns refuse a text longer than kMaxFindChars (CheckFindText: message, then the
// silent abort) before any statement is built.
//
// The LIKE pattern of a typed text, escaped with "\": with AppendStar the text is
// followed by "*" first (so "12" finds what begins with 12 and "" finds everything).
std::string UserLikePattern(const std::string& Text, bool AppendStar);

// "<Column> LIKE ? ESCAPE '\'" with the engine's case-insensitive LIKE, for the pattern
// above as its one bound value.
std::string LikeCriterion(const db::Dialect& Dialect, const std::string& Column);

// The LIKE pattern of a text taken as a plain beginning: every character, "*" included,
// matches itself, followed by any run of characters.
std::string PrefixPattern(const std::string& Text);

// "<Column> begins with" the bound PrefixPattern, Latin case ignored, in the form the
// engine's prefix index on the column serves: LIKE over an index collated NOCASE on SQLite,
// lower(Column) LIKE lower(?) over an index on lower(Column) on PostgreSQL.
std::string PrefixCriterion(const db::Dialect& Dialect, const std::string& Column);
