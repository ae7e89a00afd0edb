#pragma once
// The reversible letter code kept for values that must be read back (the
// database server's login in the settings files). Each character of code
// below 256 becomes two letters of "ABCDEFGHIJKLMNOP": its low nibble, then
// its high nibble ("A" -> "BE"). It hides a value from a casual look and
// nothing more; user passwords are hashed elsewhere, never stored with it.
#include <optional>
#include <string>
#include <string_view>

// The code of a UTF-8 text. A text with a character of code 256 or above (or
// with malformed UTF-8) cannot be coded with sixteen letters: no value.
std::optional<std::string> StrToLetterHex(std::string_view text);
// True when StrToLetterHex can code the text.
bool IsLetterHexEncodable(std::string_view text);
// The character of one pair of letters, as UTF-8. Letters outside A..P are
// combined by the same formula; a result that is no character gives U+FFFD.
std::string LetterHexToChar(char low, char high);
// The decoded text (UTF-8). A last letter without a partner is ignored.
std::string LetterHexToStr(std::string_view code);
