/*
 * Walks UTF-8 by its lead bytes, without decoding it, to break up long words and to shorten a text
 * between characters.
 */
#include "platform/report/Utf8.h"

#include <glib.h>

namespace report {

std::string BreakLongRuns(std::string_view valid, size_t maxRun) {
  // A run has no more characters than the text has bytes, so a text this short needs no walk.
  if (valid.size() <= maxRun || maxRun == 0) return std::string(valid);
  static constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";
  std::string out;
  out.reserve(valid.size() + valid.size() / maxRun * kZeroWidthSpace.size());
  size_t run = 0;
  for (size_t i = 0; i < valid.size();) {
    const unsigned char lead = static_cast<unsigned char>(valid[i]);
    const size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::string_view ch = valid.substr(i, len);
    i += len;
    if (lead < 0x80 ? g_ascii_isspace(static_cast<char>(lead)) : (ch == kZeroWidthSpace || ch == "\xC2\xA0")) {
      run = 0;
    } else if (++run > maxRun) {
      // The break goes in when a further character arrives, not when the run fills: with maxRun 2,
      // "ab" stays whole and "abc" breaks before the c.
      out += kZeroWidthSpace;
      run = 1;
    }
    out += ch;
  }
  return out;
}

std::string_view CutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte left out.
  size_t end = maxBytes;
  // Back over continuation bytes (10xxxxxx) to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace report
