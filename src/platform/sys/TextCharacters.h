#pragma once
// The characters a text of the system may hold. A text is typed into a box of one line (a
// name, a phone, a code) or of several (a memo); either way it holds no control character
// (but a memo's tab and line breaks) and no Unicode noncharacter (U+FDD0 to U+FDEF and the
// last two code points of every plane, U+FFFE and U+FFFF among them): such characters
// cannot be shown, printed or mailed. One line holds no line break (CR, LF, U+2028, U+2029)
// and no tab either.
#include <optional>
#include <string>
#include <string_view>

namespace sys {

enum class TextLines { One, Many };

// The first character the text may not hold (a byte that starts no UTF-8 character counts
// as U+FFFD); nothing when it holds none.
std::optional<char32_t> ForbiddenCharacter(std::string_view text, TextLines lines);
// Whether the character is a line break (CR, LF, U+2028, U+2029).
bool IsLineBreak(char32_t ch);
// "U+000A": how a refusal names a character.
std::string CodePointName(char32_t ch);

// The text as it can be printed: valid UTF-8 whatever it held, each character a text of
// many lines may not hold (and each byte that starts no character) replaced by U+FFFD. For
// a box of one line, each line break (CR LF counted as one) becomes a blank.
std::string PrintableText(std::string_view text, TextLines lines);

// The text's first `chars` characters, then "…" when it held more (cut between characters):
// what a message box or a log line quotes of a text that may be any length.
std::string CutText(std::string_view text, std::size_t chars);

}  // namespace sys
