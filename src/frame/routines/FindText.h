#pragma once
// What a find or go-to takes from the user and what it says when it cannot run. A text to
// find is refused before any statement when it is longer than anything it could match (a
// database may refuse a pattern that long, and would then be blamed for it); a find whose
// statement failed says that the search could not be run, never that data was not saved.
#include <cstddef>
#include <string>

namespace ui {
class Form;
}

// Longer than any name, code or address a find looks in.
constexpr std::size_t kMaxFindChars = 250;

// Refuses a text to find of more than kMaxFindChars characters: the message in the
// session's language, then the silent abort. Shorter texts pass.
void CheckFindText(const std::string& Text, ui::Form* Form = nullptr);

// The search's statement failed: the user reads that the search could not be run and that
// nothing was changed; the database's text and the statement go to the log. Then the silent
// abort.
[[noreturn]] void RaiseFindFailure(const std::string& DatabaseText, const std::string& Sql,
                                   ui::Form* Form = nullptr);
