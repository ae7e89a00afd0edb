#include "platform/ui/controls/Edit.h"

#include <cctype>

#include "platform/db/DatasetError.h"
#include "platform/ui/Writer.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DateColumn.h"
#include "platform/ui/controls/FieldCaption.h"
#include "platform/ui/controls/TypedText.h"

namespace ui {

std::size_t Utf8Length(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}


const char* KeyFilterName(KeyFilter f) {
  switch (f) {
    case KeyFilter::Digits: return "digits";
    case KeyFilter::Number: return "number";
    case KeyFilter::NumberList: return "numlist";
    case KeyFilter::Phone: return "phone";
    case KeyFilter::Code: return "code";
    case KeyFilter::Identifier: return "ident";
    case KeyFilter::None: break;
  }
  return "";
}

bool KeyFilterIsNumeric(KeyFilter f) {
  return f == KeyFilter::Digits || f == KeyFilter::Number || f == KeyFilter::NumberList || f == KeyFilter::Phone;
}

namespace {
bool ArabicDigit(char32_t ch) { return (ch >= 0x0660 && ch <= 0x0669) || (ch >= 0x06F0 && ch <= 0x06F9); }

// The text with its Arabic-Indic digits as 0-9 and, for a number, its Arabic decimal
// separator as "." and its thousands separator dropped.
std::string WesternText(const std::string& typed, bool separators) {
  std::string out;
  out.reserve(typed.size());
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const unsigned char a = static_cast<unsigned char>(typed[i]);
    // U+0660-U+066C and U+06F0-U+06F9 are two bytes: D9 A0-AC, DB B0-B9.
    if (i + 1 < typed.size() && (a == 0xD9 || a == 0xDB)) {
      const unsigned char b = static_cast<unsigned char>(typed[i + 1]);
      if (a == 0xD9 && b >= 0xA0 && b <= 0xA9) { out.push_back(static_cast<char>('0' + (b - 0xA0))); ++i; continue; }
      if (a == 0xDB && b >= 0xB0 && b <= 0xB9) { out.push_back(static_cast<char>('0' + (b - 0xB0))); ++i; continue; }
      if (separators && a == 0xD9 && b == 0xAB) { out.push_back('.'); ++i; continue; }
      if (separators && a == 0xD9 && b == 0xAC) { ++i; continue; }
    }
    out.push_back(static_cast<char>(a));
  }
  return out;
}
}  // namespace

std::string NumericText(const std::string& typed) { return WesternText(typed, true); }

std::string LatinDigits(const std::string& typed) { return WesternText(typed, false); }

bool KeyFilterAccepts(KeyFilter filter, char32_t ch) {
  const bool ascii = ch >= U'0' && ch <= U'9';
  const bool digit = ascii || ArabicDigit(ch);
  switch (filter) {
    case KeyFilter::None: return true;
    case KeyFilter::Digits: return digit;
    case KeyFilter::Number: return digit || ch == U'-' || ch == U'.' || ch == 0x066B || ch == 0x066C;
    case KeyFilter::NumberList: return digit || ch == U'-' || ch == U',';
    case KeyFilter::Phone: return digit || ch == U'-';
    case KeyFilter::Code:
      return ascii || (ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z') || ch == U'_' || ch == U'-' ||
             ch == U'(' || ch == U')' || ch == U'/' || ch == U':' || (ch >= 0x0621 && ch <= 0x064A);
    case KeyFilter::Identifier:
      return ascii || (ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z') || ch == U'_' || ch == U'-';
  }
  return true;
}

namespace {
// Calls fn with each code point of a UTF-8 text and the bytes it takes (a stray
// continuation byte counts as a character of its own).
template <class Fn>
void EachCodePoint(const std::string& text, Fn fn) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (i + len > text.size()) len = text.size() - i;
    char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    fn(cp, i, len);
    i += len;
  }
}
}  // namespace

namespace {
// What a filter takes, in both languages; nothing for no filter.
std::optional<BiStr> WhatFilterTakes(KeyFilter filter) {
  switch (filter) {
    case KeyFilter::Digits:
      return BiStr("يقبل عدداً صحيحاً من الأرقام فقط.", "takes a whole number, digits only.");
    case KeyFilter::Number:
      return BiStr("يقبل رقماً فقط (أرقام وفاصلة عشرية).", "takes a number only (digits and a decimal point).");
    case KeyFilter::NumberList:
      return BiStr("يقبل أرقاماً تفصل بينها \",\" ومجالات بـ \"-\" فقط.",
                   "takes numbers separated by \",\" and ranges with \"-\" only.");
    case KeyFilter::Phone: return BiStr("يقبل الأرقام و\"-\" فقط.", "takes digits and \"-\" only.");
    case KeyFilter::Code:
      return BiStr("يقبل الحروف العربية واللاتينية والأرقام و _ - ( ) / : فقط.",
                   "takes Latin or Arabic letters, digits and _ - ( ) / : only.");
    case KeyFilter::Identifier:
      return BiStr("يقبل الحروف اللاتينية والأرقام و _ - فقط، دون مسافات.",
                   "takes Latin letters, digits, _ and - only, without spaces.");
    case KeyFilter::None: break;
  }
  return std::nullopt;
}
}  // namespace

std::optional<BiStr> KeyFilterRefusal(KeyFilter filter, const std::string& typed) {
  bool takes = true;
  EachCodePoint(typed, [&](char32_t cp, std::size_t, std::size_t) { takes = takes && KeyFilterAccepts(filter, cp); });
  if (takes) return std::nullopt;
  return WhatFilterTakes(filter);
}

std::optional<BiStr> HandedOnRefusal(KeyFilter filter, const std::string& text) {
  // A box of numbers hands on its digits read as 0-9 (Edit::accept): a text NumericText
  // would still change is not one the box hands on.
  if (KeyFilterIsNumeric(filter) && NumericText(text) != text) return WhatFilterTakes(filter);
  return KeyFilterRefusal(filter, text);
}

std::string Edit::accept(const std::string& typed) const {
  std::string out;
  if (UpperCase) {
    out.reserve(typed.size());
    for (unsigned char c : typed) out.push_back(c < 0x80 ? static_cast<char>(std::toupper(c)) : static_cast<char>(c));
  } else {
    out = typed;
  }
  // A number typed on an Arabic keyboard, into a box of numbers (by its filter or its field).
  if ((KeyFilterIsNumeric(Filter) || HoldsNumber(*this)) && !KeyFilterRefusal(Filter, out)) out = NumericText(out);
  // A code typed on an Arabic keyboard: its digits are read as 0-9 before the filter
  // judges it.
  else if (Filter == KeyFilter::Code && !KeyFilterRefusal(Filter, LatinDigits(out))) out = LatinDigits(out);
  return out;
}

std::optional<BiStr> CharacterRefusal(const std::string& text, sys::TextLines lines) {
  const std::optional<char32_t> ch = sys::ForbiddenCharacter(text, lines);
  if (!ch) return std::nullopt;
  const std::string code = " (" + sys::CodePointName(*ch) + ")";
  if (lines == sys::TextLines::One && (sys::IsLineBreak(*ch) || *ch == U'\t'))
    return BiStr("يقبل سطراً واحداً، دون فاصل أسطر أو علامة جدولة" + code + ".",
                 "takes one line, without a line break or a tab" + code + ".");
  return BiStr("لا يقبل رموز التحكم ولا الرموز غير المخصصة للنصوص" + code + ".",
               "takes no control characters or noncharacters" + code + ".");
}

std::optional<BiStr> LengthRefusal(const std::string& text, int limit) {
  if (limit <= 0 || Utf8Length(text) <= static_cast<std::size_t>(limit)) return std::nullopt;
  return BiStr("يقبل " + std::to_string(limit) + " حرفاً على الأكثر.",
               "takes at most " + std::to_string(limit) + " characters.");
}

std::optional<BiStr> TypedRefusal(const Edit& box, const std::string& text) {
  if (auto why = KeyFilterRefusal(box.Filter, text)) return why;
  if (auto why = CharacterRefusal(text, sys::TextLines::One)) return why;
  return LengthRefusal(text, box.CharLimit());
}

bool HoldsNumber(const Edit& box) {
  if (box.DateBox) return false;
  if (box.Filter == KeyFilter::Digits || box.Filter == KeyFilter::Number) return true;
  const auto* bound = dynamic_cast<const DBEdit*>(&box);
  const db::Field* f = bound ? bound->Link.field() : nullptr;
  // A field that takes its text its own way (a date) is no plain number.
  if (!f || f->OnSetText || IsDateFieldName(f->Name())) return false;
  const db::FieldType t = f->DataType();
  return t == db::FieldType::Integer || t == db::FieldType::Float || t == db::FieldType::Currency;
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
  w.prop("numeric", HoldsNumber(*this));
  w.prop("selectAll", SelectOnFocus || Filter == KeyFilter::Code);
  w.prop("changeEvents", ChangeEvents);
  w.prop("keyPress", static_cast<bool>(OnKeyPress));
  // Escape in the box gives a refused typing up (the browser sends "revert"); a data-aware
  // box says so itself.
  if (!dynamic_cast<const DBEdit*>(this)) w.prop("refused", refusedShown());
  w.key("keys");
  w.beginArray();
  for (const auto& k : Keys) w.value(k);
  if (OnKeyDown && Keys.empty()) w.value("*");
  w.endArray();
}

void Edit::refuseWhileShowingRefused() {
  if (!showsRefused()) return;
  SetFocus();
  ThrowStillRefused(CaptionOfControl(*this), Text);
}

void Edit::giveUpRefused() {
  if (showsRefused()) Text = refusedTyping_->before;
  refusedTyping_.reset();
}

void Edit::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "revert") {
    requireReachable();
    giveUpRefused();
    return;
  }
  if (ev == "change" || (ev == "exit" && args.has("value"))) {
    if (ReadOnly || !reachable()) {
      if (ev == "change") throw Refused("'" + name() + "' is read-only");
      if (ev == "exit" && OnExit) OnExit();
      return;
    }
    // A value refused here or by the screen leaves the typing in the box and the keyboard
    // back in it, wherever the user went on to, so it is mended where it was typed.
    try {
      std::string v = accept(args.str("value"));
      const bool changed = v != shownText();
      // What the box held before the typing it now judges: before a refused typing that still
      // stands, what it held before that one.
      const std::string before = showsRefused() ? refusedTyping_->before : Text;
      Text = std::move(v);
      if (changed) {
        const bool plain = !dynamic_cast<DBEdit*>(this);
        try {
          // A data-aware box judges the typing as it writes it (and keeps it when refused).
          if (plain)
            if (auto why = TypedRefusal(*this, Text))
              ThrowNamed(db::FieldValueError(name(), Text, why->ar, why->en), CaptionOfControl(*this));
          textTyped();
          if (OnChange) OnChange();
          if (plain) refusedTyping_.reset();
        } catch (...) {
          // Refused, by the box or by the screen: the typing stands until mended or given up.
          if (plain) refusedTyping_ = RefusedTyping{Text, before};
          throw;
        }
      }
      if (ev == "exit" && OnExit) OnExit();
    } catch (...) {
      SetFocus();
      throw;
    }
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
