/*
 * Opens message, confirm and prompt dialogs by filling a DialogDecl and handing it to the current
 * session, with a closure that turns the answer into the caller's callback. The answer arrives
 * only through that callback, so work that depends on it belongs there. With no current session
 * nothing is shown: the text is logged and the callback runs before the function returns, with OK
 * for a message, the default for a confirmation and Cancel for a prompt.
 */
#include "platform/ui/MessageBox.h"

#include "platform/ui/Log.h"
#include "platform/ui/Session.h"
#include "platform/sys/TextCharacters.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/TypedText.h"

namespace ui {

namespace {
std::string defaultCaption(const Session& s, MsgKind kind) {
  switch (kind) {
    case MsgKind::Error: return s.pick("خطأ", "Error");
    case MsgKind::Warning: return s.pick("تنبيه", "Warning");
    case MsgKind::Info: break;
  }
  return s.pick("معلومات", "Information");
}
const char* kindName(MsgKind kind) {
  switch (kind) {
    case MsgKind::Error: return "error";
    case MsgKind::Warning: return "warning";
    case MsgKind::Info: break;
  }
  return "info";
}
std::string ok(const Session& s) { return s.pick("موافق", "OK"); }
std::string cancel(const Session& s) { return s.pick("إهمال", "Cancel"); }

// Strict whole-number reading: optional sign and digits only.
bool parseInt(const std::string& text, std::int64_t& out) {
  // Only spaces are trimmed, and out is written only on success.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t end = text.size();
  while (end > i && text[end - 1] == ' ') --end;
  std::string t = text.substr(i, end - i);
  if (t.empty()) return false;
  std::size_t start = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // A lone sign is refused, and a sign counts towards the 19 characters. 9223372036854775807 has
  // 19 and fits; 9999999999999999999 has 19 too, so it passes here and is refused when stoll
  // throws below.
  if (start == t.size() || t.size() > 19) return false;
  for (std::size_t k = start; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  try {
    out = std::stoll(t);
  } catch (...) {
    return false;
  }
  return true;
}
}  // namespace

void ShowMessage(MsgKind kind, const std::string& text, std::function<void(int)> onClose) {
  ShowMessage(kind, text, std::string(), std::move(onClose));
}

void ShowMessage(MsgKind kind, const std::string& text, const std::string& caption,
                 std::function<void(int)> onClose) {
  Session* s = Session::current();
  if (!s) {
    LogLine(std::string("[") + kindName(kind) + "] " + text);
    if (onClose) onClose(mrOk);
    return;
  }
  DialogDecl d;
  d.kind = kindName(kind);
  d.caption = caption.empty() ? defaultCaption(*s, kind) : caption;
  d.text = text;
  d.buttons = {{mrOk, ok(*s)}};
  d.defaultResult = mrOk;
  // The dialog's result is ignored: however the box is closed, the callback gets mrOk.
  s->openDialog(std::move(d), [cb = std::move(onClose)](int, const std::string&) {
    if (cb) cb(mrOk);
  });
}

void Confirm(const std::string& text, std::function<void(int)> callback, bool defaultYes) {
  Session* s = Session::current();
  if (!s) {
    LogLine("[confirm, answered " + std::string(defaultYes ? "Yes" : "No") + "] " + text);
    // The default stands in for the user here, so defaultYes also decides what code running
    // without a session goes on to do.
    if (callback) callback(defaultYes ? mrYes : mrNo);
    return;
  }
  DialogDecl d;
  d.kind = "confirm";
  d.caption = s->pick("تأكيد", "Confirm");
  d.text = text;
  d.buttons = {{mrYes, s->pick("نعم", "Yes")}, {mrNo, s->pick("لا", "No")}};
  d.defaultResult = defaultYes ? mrYes : mrNo;
  s->openDialog(std::move(d), [cb = std::move(callback)](int result, const std::string&) {
    // Anything but Yes (No, closing the box) is No.
    if (cb) cb(result == mrYes ? mrYes : mrNo);
  });
}

void PromptText(const std::string& caption, const std::string& text, const std::string& initial,
                std::function<void(int, const std::string&)> callback) {
  PromptText(caption, text, initial, TextRule{}, std::move(callback));
}

void PromptText(const std::string& caption, const std::string& text, const std::string& initial, TextRule rule,
                std::function<void(int, const std::string&)> callback) {
  Session* s = Session::current();
  if (!s) {
    LogLine("[prompt, answered Cancel] " + text);
    if (callback) callback(mrCancel, std::string());
    return;
  }
  DialogDecl d;
  d.kind = "prompt";
  d.caption = caption;
  d.text = text;
  d.buttons = {{mrOk, ok(*s)}, {mrCancel, cancel(*s)}};
  d.defaultResult = mrOk;
  d.inputType = "text";
  d.inputValue = initial;
  s->openDialog(std::move(d), [cb = std::move(callback), caption, text, rule](int result, const std::string& value) {
    // Only OK is checked; Cancel goes through with an empty string, whatever had been typed.
    if (result == mrOk) {
      std::optional<BiStr> why = CharacterRefusal(value, sys::TextLines::One);
      if (!why) why = LengthRefusal(value, rule.MaxLength);
      if (why) {
        // Said in words, then asked again with the typing kept.
        Session* now = Session::current();
        const bool rtl = now && now->rtl();
        const std::string shown = sys::PrintableText(value, sys::TextLines::One);
        // Closing the error opens the prompt again with the refused text as its initial value, so
        // the round repeats until the text passes or the user cancels. If no session is current by
        // now, ShowMessage logs and calls back at once, and the new prompt answers Cancel, which
        // ends it.
        ShowMessage(MsgKind::Error, caption + ": " + why->pick(rtl) + " ('" + shown + "')",
                    [cb, caption, text, rule, value](int) { PromptText(caption, text, value, rule, cb); });
        return;
      }
    }
    if (!cb) return;
    if (result == mrOk) cb(mrOk, value);
    else cb(mrCancel, std::string());
  });
}

// Unlike PromptText, an answer that does not parse or lies outside the limits is not asked for
// again: it counts as Cancel, and the callback gets initial. With limits 1 and 10, "10" gives mrOk
// with 10, while "11" gives mrCancel.
void PromptInt(const std::string& caption, const std::string& text, std::int64_t initial,
               std::int64_t minValue, std::int64_t maxValue,
               std::function<void(int, std::int64_t)> callback) {
  Session* s = Session::current();
  if (!s) {
    LogLine("[prompt, answered Cancel] " + text);
    if (callback) callback(mrCancel, initial);
    return;
  }
  DialogDecl d;
  d.kind = "prompt";
  d.caption = caption;
  d.text = text;
  d.buttons = {{mrOk, ok(*s)}, {mrCancel, cancel(*s)}};
  d.defaultResult = mrOk;
  d.inputType = "int";
  d.inputValue = std::to_string(initial);
  // The limits travel with the dialog and are tested again when the answer arrives, so mrOk never
  // comes with a number outside them.
  d.minValue = minValue;
  d.maxValue = maxValue;
  s->openDialog(std::move(d), [cb = std::move(callback), initial, minValue, maxValue](
                                  int result, const std::string& value) {
    if (!cb) return;
    std::int64_t n = 0;
    // Typed on an Arabic keyboard, the digits read as 0-9.
    if (result == mrOk && parseInt(NumericText(value), n) && n >= minValue && n <= maxValue) cb(mrOk, n);
    else cb(mrCancel, initial);
  });
}

}  // namespace ui
