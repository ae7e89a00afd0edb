/*
 * Walks UTF-8 text one code point at a time and either finds the first character a text may not
 * hold or rewrites the text with such characters replaced. Both share one decoder, which reports
 * each broken byte as a one-byte U+FFFD, so a scan moves on and can pick up again at the next
 * byte. Cutting a text needs no decoding and only counts the bytes that start a character.
 */
#include "platform/sys/TextCharacters.h"

#include <cstdio>

namespace sys {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at text[i] and the bytes it takes; a byte that starts no character (a
// stray continuation, an overlong form, a surrogate, a cut sequence) is one byte of U+FFFD.
char32_t Decode(std::string_view text, std::size_t i, std::size_t& len) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  len = 1;
  if (b0 < 0x80) return b0;
  std::size_t n = 0;
  // least is the smallest code point that needs n bytes. C3 A9 gives 3, then 3 * 64 + 41 = 0xE9,
  // which passes; C0 80 gives 0, below 0x80, and is refused as overlong.
  char32_t cp = 0, least = 0;
  if ((b0 & 0xE0) == 0xC0) n = 2, cp = b0 & 0x1F, least = 0x80;
  else if ((b0 & 0xF0) == 0xE0) n = 3, cp = b0 & 0x0F, least = 0x800;
  else if ((b0 & 0xF8) == 0xF0) n = 4, cp = b0 & 0x07, least = 0x10000;
  else return kReplacement;
  if (i + n > text.size()) return kReplacement;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  len = n;
  return cp;
}

// The mask drops the lowest bit and the plane, so U+FFFE and U+1FFFF both match.
bool Noncharacter(char32_t ch) { return (ch >= 0xFDD0 && ch <= 0xFDEF) || (ch & 0xFFFE) == 0xFFFE; }

bool Control(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F); }

// Not in a text of many lines (nor, then, of one).
bool NeverHeld(char32_t ch) {
  if (ch == U'\t' || ch == U'\r' || ch == U'\n') return false;
  return Control(ch) || Noncharacter(ch);
}

void Append(std::string& out, char32_t cp) {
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

}  // namespace

bool IsLineBreak(char32_t ch) { return ch == U'\r' || ch == U'\n' || ch == 0x2028 || ch == 0x2029; }

std::optional<char32_t> ForbiddenCharacter(std::string_view text, TextLines lines) {
  for (std::size_t i = 0, len = 0; i < text.size(); i += len) {
    const char32_t ch = Decode(text, i, len);
    // A U+FFFD really written in the text takes three bytes and is allowed; only a length of 1
    // means a broken byte.
    if (ch == kReplacement && len == 1 && static_cast<unsigned char>(text[i]) >= 0x80) return kReplacement;
    if (NeverHeld(ch)) return ch;
    if (lines == TextLines::One && (IsLineBreak(ch) || ch == U'\t')) return ch;
  }
  return std::nullopt;
}

std::string CodePointName(char32_t ch) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch));
  return buf;
}

std::string PrintableText(std::string_view text, TextLines lines) {
  std::string out;
  // Only a first guess: a broken byte grows to the three bytes of U+FFFD.
  out.reserve(text.size());
  for (std::size_t i = 0, len = 0; i < text.size(); i += len) {
    const char32_t ch = Decode(text, i, len);
    if (lines == TextLines::One && IsLineBreak(ch)) {
      // CR LF is one break.
      if (ch == U'\r' && i + 1 < text.size() && text[i + 1] == '\n') ++len;
      out += ' ';
    } else if (NeverHeld(ch)) {
      Append(out, kReplacement);
    } else if (len == 1 && ch < 0x80) {
      out += static_cast<char>(ch);
    } else if (ch == kReplacement) {
      Append(out, kReplacement);
    } else {
      out.append(text.substr(i, len));
    }
  }
  return out;
}

std::string CutText(std::string_view text, std::size_t chars) {
  // The first byte of character chars + 1 triggers the cut just before it: "abc" with 2 gives "ab"
  // and the ellipsis, while "ab" comes back whole.
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++seen > chars)
      return std::string(text.substr(0, i)) + "\u2026";
  return std::string(text);
}

}  // namespace sys
