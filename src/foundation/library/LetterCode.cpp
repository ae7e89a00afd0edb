/*
 * Turns text into pairs of letters and back, working on character codes rather than UTF-8 bytes.
 * Encoding stops at the first character it cannot hold, while decoding accepts any letters and
 * puts a replacement character where no valid code results.
 */
#include "foundation/library/LetterCode.h"

namespace {

void appendUtf8(std::string& out, long cp) {
  // Letters below "A" can make the code negative: the pair "0A" gives 48 - 65 = -17, which becomes
  // U+FFFD.
  if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes the next character of a UTF-8 text below 256 (one or two bytes).
// -1 for anything else: a character the code cannot hold, or broken UTF-8.
int nextLatin1(std::string_view text, size_t& i) {
  unsigned char b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  // Only the lead bytes C2 and C3 encode 128 to 255; for C3 A9 the result is (3 << 6) | 0x29 =
  // 0xE9.
  if ((b == 0xC2 || b == 0xC3) && i + 1 < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i + 1]);
    if ((c & 0xC0) != 0x80) return -1;
    i += 2;
    return ((b & 0x1F) << 6) | (c & 0x3F);
  }
  return -1;
}

}  // namespace

std::optional<std::string> StrToLetterHex(std::string_view text) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOP";
  std::string code;
  code.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size();) {
    int unit = nextLatin1(text, i);
    if (unit < 0) return std::nullopt;
    // Low nibble first, as the decoder expects: 0xE9 gives "J" for 9, then "O" for 14.
    code += kLetters[unit % 16];
    code += kLetters[unit / 16];
  }
  return code;
}

bool IsLetterHexEncodable(std::string_view text) { return StrToLetterHex(text).has_value(); }

std::string LetterHexToChar(char low, char high) {
  std::string out;
  appendUtf8(out, static_cast<long>(low - 'A') + 16L * static_cast<long>(high - 'A'));
  return out;
}

std::string LetterHexToStr(std::string_view code) {
  std::string out;
  for (size_t i = 0; i + 1 < code.size(); i += 2)
    appendUtf8(out, static_cast<long>(code[i] - 'A') + 16L * static_cast<long>(code[i + 1] - 'A'));
  return out;
}
