#pragma once
// Small per-user values kept in the Options table (User_id, Option_name, Option_data):
// the database's version and program name, the position of the item change-log import.
// Names are matched without regard to letter case.
#include <string>

#include "platform/db/Value.h"

class Tx11AdoConnection;

// The stored value of the option (its text; null when the row holds null). A missing
// option answers Default and is stored with it. Closed connection: null. A table that
// cannot be read shows "OpenOptionsTable: " + the database's text and answers null.
db::Value ReadOption(Tx11AdoConnection& conn, const std::string& OptionName, const db::Value& Default, int User_id);

// Stores the value as text, adding the row when missing. False when it could not be
// written (the reason is shown as by ReadOption, and kept in conn.ErrorMessage).
bool WriteOption(Tx11AdoConnection& conn, const std::string& OptionName, const db::Value& Value, int User_id);
