#pragma once
// Texts handed to Pango and to the spreadsheet writer must be UTF-8; field values
// come from users and may hold any bytes.
#include <string>
#include <string_view>

namespace report {

// Valid UTF-8 text with an invisible break opportunity (U+200B) after every maxRun
// characters of a run without white space: Pango's line breaking slows down with the
// square of a word's length, and a word of a hundred thousand letters took seconds.
std::string BreakLongRuns(std::string_view valid, size_t maxRun);

// At most maxBytes of text, cut before a character that would not fit whole.
std::string_view CutUtf8(std::string_view text, size_t maxBytes);

}  // namespace report
