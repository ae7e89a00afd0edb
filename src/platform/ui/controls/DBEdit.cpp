#include "platform/ui/controls/DBEdit.h"

#include "platform/ui/Writer.h"

namespace ui {

void DBEdit::writeProps(Writer& w) const {
  Edit::writeProps(w);
  const db::Field* f = Link.field();
  w.prop("text", f ? Link.text(f) : Text);
  w.prop("readOnly", ReadOnly || (f && !Link.canWrite(f)));
}

void DBEdit::textTyped() {
  if (Link.field()) Link.write(Text);
}

}  // namespace ui
