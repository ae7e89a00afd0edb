#include "platform/ui/controls/Edit.h"

#include <cctype>

#include "platform/ui/Writer.h"

namespace ui {

std::size_t Utf8Length(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

namespace {
// The first `count` code points of s.
std::string utf8Prefix(const std::string& s, std::size_t count) {
  std::size_t n = 0, i = 0;
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == count) break;
      ++n;
    }
  }
  return s.substr(0, i);
}
}  // namespace

const char* KeyFilterName(KeyFilter f) {
  switch (f) {
    case KeyFilter::Digits: return "digits";
    case KeyFilter::Number: return "number";
    case KeyFilter::NumberList: return "numlist";
    case KeyFilter::Phone: return "phone";
    case KeyFilter::Code: return "code";
    case KeyFilter::None: break;
  }
  return "";
}

bool KeyFilterIsNumeric(KeyFilter f) {
  return f == KeyFilter::Digits || f == KeyFilter::Number || f == KeyFilter::NumberList || f == KeyFilter::Phone;
}

namespace {
bool ArabicDigit(char32_t ch) { return (ch >= 0x0660 && ch <= 0x0669) || (ch >= 0x06F0 && ch <= 0x06F9); }
}  // namespace

std::string NumericText(const std::string& typed) {
  std::string out;
  out.reserve(typed.size());
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const unsigned char a = static_cast<unsigned char>(typed[i]);
    // U+0660-U+066C and U+06F0-U+06F9 are two bytes: D9 A0-AC, DB B0-B9.
    if (i + 1 < typed.size() && (a == 0xD9 || a == 0xDB)) {
      const unsigned char b = static_cast<unsigned char>(typed[i + 1]);
      if (a == 0xD9 && b >= 0xA0 && b <= 0xA9) { out.push_back(static_cast<char>('0' + (b - 0xA0))); ++i; continue; }
      if (a == 0xDB && b >= 0xB0 && b <= 0xB9) { out.push_back(static_cast<char>('0' + (b - 0xB0))); ++i; continue; }
      if (a == 0xD9 && b == 0xAB) { out.push_back('.'); ++i; continue; }
      if (a == 0xD9 && b == 0xAC) { ++i; continue; }
    }
    out.push_back(static_cast<char>(a));
  }
  return out;
}

bool KeyFilterAccepts(KeyFilter filter, char32_t ch) {
  const bool ascii = ch >= U'0' && ch <= U'9';
  const bool digit = ascii || ArabicDigit(ch);
  switch (filter) {
    case KeyFilter::None: return true;
    case KeyFilter::Digits: return digit;
    case KeyFilter::Number: return digit || ch == U'-' || ch == U'.' || ch == 0x066B;
    case KeyFilter::NumberList: return digit || ch == U'-' || ch == U',';
    case KeyFilter::Phone: return digit || ch == U'-';
    case KeyFilter::Code:
      return ascii || (ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z') || ch == U'_' || ch == U'-' ||
             ch == U'(' || ch == U')' || ch == U'/' || ch == U':' || (ch >= 0x0621 && ch <= 0x064A);
  }
  return true;
}

std::string Edit::accept(const std::string& typed) const {
  std::string out;
  out.reserve(typed.size());
  for (std::size_t i = 0; i < typed.size();) {
    // One UTF-8 sequence (a stray continuation byte counts as a character of its own).
    const unsigned char lead = static_cast<unsigned char>(typed[i]);
    std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (i + len > typed.size()) len = typed.size() - i;
    char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(typed[i + k]) & 0x3F);
    if (KeyFilterAccepts(Filter, cp)) {
      if (len == 1 && UpperCase && lead < 0x80) out.push_back(static_cast<char>(std::toupper(lead)));
      else out.append(typed, i, len);
    }
    i += len;
  }
  if (KeyFilterIsNumeric(Filter)) out = NumericText(out);
  if (const int limit = CharLimit(); limit > 0 && Utf8Length(out) > static_cast<std::size_t>(limit))
    out = utf8Prefix(out, static_cast<std::size_t>(limit));
  return out;
}

void Edit::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.prop("text", Text);
  w.prop("maxLength", CharLimit());
  w.prop("readOnly", ReadOnly);
  w.prop("password", PasswordChar);
  w.prop("placeholder", Placeholder.pick(rtl()));
  w.prop("filter", KeyFilterName(Filter));
  w.prop("upper", UpperCase);
  w.prop("sideButton", SideButton);
  w.prop("dateBox", DateBox);
  w.prop("changeEvents", ChangeEvents);
  w.prop("keyPress", static_cast<bool>(OnKeyPress));
  w.key("keys");
  w.beginArray();
  for (const auto& k : Keys) w.value(k);
  if (OnKeyDown && Keys.empty()) w.value("*");
  w.endArray();
}

void Edit::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "change" || (ev == "exit" && args.has("value"))) {
    if (ReadOnly || !reachable()) {
      if (ev == "change") throw Refused("'" + name() + "' is read-only");
    } else {
      std::string v = accept(args.str("value"));
      const bool changed = v != shownText();
      Text = std::move(v);
      if (changed) {
        textTyped();
        if (OnChange) OnChange();
      }
    }
    if (ev == "exit" && OnExit) OnExit();
    return;
  }
  if (ev == "button") {
    requireReachable();
    if (!SideButton && !DateBox) throw Refused("'" + name() + "' has no side button");
    if (OnButtonClick) OnButtonClick();
    return;
  }
  if (ev == "keypress") {
    std::string k = args.str("key");
    if (OnKeyPress) OnKeyPress(k);
    return;
  }
  Component::handleEvent(ev, args);
}

}  // namespace ui
