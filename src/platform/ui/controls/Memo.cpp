#include "platform/ui/controls/Memo.h"

#include "platform/ui/Writer.h"
#include "platform/db/DatasetError.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/FieldCaption.h"
#include "platform/ui/controls/TypedText.h"

namespace ui {

void Memo::writeProps(Writer& w) const {
  Component::writeProps(w);
  const db::Field* f = Link.field();
  w.prop("text", f ? Link.text(f) : Text);
  w.prop("readOnly", ReadOnly || (f && !Link.canWrite(f)));
  w.prop("maxLength", CharLimit());
  w.prop("wrap", WordWrap);
}

int Memo::CharLimit() const {
  return Link.charLimit(MaxLength);
}

void Memo::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "change" || (ev == "exit" && args.has("value"))) {
    if (!ReadOnly && reachable()) {
      std::string v = args.str("value");
      // Line breaks and tabs are a memo's own; other control characters and noncharacters
      // are refused, as every box refuses them.
      if (const auto why = CharacterRefusal(v, sys::TextLines::Many)) {
        SetFocus();
        ThrowNamed(db::FieldValueError(name(), v, why->ar, why->en), CaptionOfControl(*this));
      }
      // A text longer than the box holds is refused whole, never cut.
      if (const int limit = CharLimit(); limit > 0 && Utf8Length(v) > static_cast<std::size_t>(limit)) {
        SetFocus();
        const std::string n = std::to_string(limit);
        ThrowNamed(db::FieldValueError(name(), v, "يقبل " + n + " حرفاً على الأكثر.", "takes at most " + n + " characters."),
                   CaptionOfControl(*this));
      }
      const db::Field* f = Link.field();
      // Compared with what the box shows: the field's text when bound (the last typed text
      // may be stale after Cancel or a scroll).
      if (v != (f ? Link.text(f) : Text)) {
        Text = std::move(v);
        if (Link.field()) Link.write(Text);
        if (OnChange) OnChange();
      }
    } else if (ev == "change") {
      throw Refused("'" + name() + "' is read-only");
    }
    if (ev == "exit" && OnExit) OnExit();
    return;
  }
  Component::handleEvent(ev, args);
}

}  // namespace ui
