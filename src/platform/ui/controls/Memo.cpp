#include "platform/ui/controls/Memo.h"

#include "platform/ui/Writer.h"
#include "platform/ui/controls/Edit.h"

namespace ui {

void Memo::writeProps(Writer& w) const {
  Component::writeProps(w);
  const db::Field* f = Link.field();
  w.prop("text", f ? Link.text(f) : Text);
  w.prop("readOnly", ReadOnly || (f && !Link.canWrite(f)));
  w.prop("maxLength", MaxLength);
  w.prop("wrap", WordWrap);
}

void Memo::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "change" || (ev == "exit" && args.has("value"))) {
    if (!ReadOnly && reachable()) {
      std::string v = args.str("value");
      if (MaxLength > 0 && Utf8Length(v) > static_cast<std::size_t>(MaxLength)) {
        Edit cut;
        cut.MaxLength = MaxLength;
        v = cut.accept(v);
      }
      if (v != Text) {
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
