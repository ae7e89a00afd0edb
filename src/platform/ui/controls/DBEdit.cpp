#include "platform/ui/controls/DBEdit.h"

#include "platform/ui/Writer.h"

namespace ui {

void DBEdit::writeProps(Writer& w) const {
  Edit::writeProps(w);
  const db::Field* f = Link.field();
  w.prop("text", f ? Link.text(f) : Text);
  w.prop("readOnly", ReadOnly || (f && !Link.canWrite(f)));
}

void DBEdit::handleEvent(const std::string& ev, const Args& args) {
  // The box shows the field's text: the same text sent back (the focus leaving a box that
  // was not typed in) is no typing, and must not put the record into edit.
  if (const db::Field* f = Link.field(); f && (ev == "change" || ev == "exit") && args.has("value") &&
                                          accept(args.str("value")) == Link.text(f))
    Text = Link.text(f);
  Edit::handleEvent(ev, args);
}

void DBEdit::textTyped() {
  if (Link.field()) Link.write(Text);
}

}  // namespace ui
