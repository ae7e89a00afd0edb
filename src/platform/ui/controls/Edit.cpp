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
const char* filterName(KeyFilter f) {
  switch (f) {
    case KeyFilter::Digits: return "digits";
    case KeyFilter::Number: return "number";
    case KeyFilter::NumberList: return "numlist";
    case KeyFilter::None: break;
  }
  return "";
}
}  // namespace

std::string Edit::accept(const std::string& typed) const {
  std::string out;
  out.reserve(typed.size());
  for (char ch : typed) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (Filter == KeyFilter::Digits && !std::isdigit(c)) continue;
    if (Filter == KeyFilter::Number && !std::isdigit(c) && ch != '-' && ch != '.') continue;
    if (Filter == KeyFilter::NumberList && !std::isdigit(c) && ch != '-' && ch != ',') continue;
    out.push_back(UpperCase && c < 0x80 ? static_cast<char>(std::toupper(c)) : ch);
  }
  if (MaxLength > 0 && Utf8Length(out) > static_cast<std::size_t>(MaxLength))
    out = utf8Prefix(out, static_cast<std::size_t>(MaxLength));
  return out;
}

void Edit::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.prop("text", Text);
  w.prop("maxLength", MaxLength);
  w.prop("readOnly", ReadOnly);
  w.prop("password", PasswordChar);
  w.prop("placeholder", Placeholder.pick(rtl()));
  w.prop("filter", filterName(Filter));
  w.prop("upper", UpperCase);
  w.prop("sideButton", SideButton);
  w.prop("changeEvents", ChangeEvents);
  w.prop("keyPress", static_cast<bool>(OnKeyPress));
  std::vector<std::string> keys = Keys;
  if (OnKeyDown && keys.empty()) keys.push_back("*");
  w.prop("keys", keys);
}

void Edit::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "change" || (ev == "exit" && args.has("value"))) {
    if (ReadOnly || !reachable()) {
      if (ev == "change") throw Refused("'" + name() + "' is read-only");
    } else {
      std::string v = accept(args.str("value"));
      const bool changed = v != Text;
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
    if (!SideButton) throw Refused("'" + name() + "' has no side button");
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
