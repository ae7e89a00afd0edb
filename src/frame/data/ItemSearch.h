#pragma once
// The items whose code or name contains a typed text anywhere, for the drop-downs that
// narrow as the user types: one query per keystroke over the substring index of the
// items (see foundation/schema/ItemSearchIndex.h). A text of fewer than three characters
// is too short for that index and finds the names that begin with it instead. The text is
// always a bound value; every character of it, "%", "_", "*" and quotes included, matches
// itself, and Latin letter case is ignored.
//
//   const auto r = ItemsContaining(conn, "cetam", SessionIsRTL(), "Can_sell <> 0");
//   // r.rows: Item_id, Name_a, Name_e of at most kItemSearchRows items, by name
#include <string>

#include "platform/db/Connection.h"

inline constexpr int kItemSearchRows = 200;

// Item_id, Name_a and Name_e of the first Limit items, in the order of the name of the
// language (Arabic or English), whose code or name of that language contains Text.
// Criteria, when given, is a fixed condition on Items (no user values) the items must
// also meet. An empty text finds nothing.
db::QueryResult ItemsContaining(db::Connection& Conn, const std::string& Text, bool Arabic,
                                const std::string& Criteria = {}, int Limit = kItemSearchRows);
