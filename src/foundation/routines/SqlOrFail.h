#pragma once
// Reads and writes whose failure is a failure: a statement the database refused ends the
// event (the silent abort after the message), never reads as "no row", 0 or "nothing
// changed". The user reads in the session's language that the data could not be read or
// could not be saved; the database's own text and the statement go to the log only.
#include <string_view>

#include "platform/db/Connection.h"

namespace ui {
class Form;
}

// The rows of a read.
db::QueryResult ReadOrFail(db::Connection& c, std::string_view sql, const db::Params& params = {},
                           ui::Form* Form = nullptr);
// The first column of the first row of a read; null when it gives no row.
db::Value ValueOrFail(db::Connection& c, std::string_view sql, const db::Params& params = {},
                      ui::Form* Form = nullptr);
// A write (its affected rows for the caller to judge).
db::ExecResult WriteOrFail(db::Connection& c, std::string_view sql, const db::Params& params = {},
                           ui::Form* Form = nullptr);
// The next-number lock of a table's key, held until the unit of work ends.
void LockNextKeyOrFail(db::Connection& c, std::string_view table, std::string_view column, ui::Form* Form = nullptr);
// Results already at hand: a failed one ends the event as above. What names the statement
// in the log (its text, or what it reads or writes).
const db::QueryResult& ReadOrFail(const db::QueryResult& r, std::string_view what, ui::Form* Form = nullptr);
const db::ExecResult& WrittenOrFail(const db::ExecResult& r, std::string_view what, ui::Form* Form = nullptr);
