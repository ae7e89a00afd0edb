#include "platform/ui/controls/DBEdit.h"

#include "platform/ui/Writer.h"

namespace ui {

void DBEdit::writeProps(Writer& w) const {
  Edit::writeProps(w);
  w.prop("text", Link.field() ? Link.text() : Text);
  w.prop("readOnly", ReadOnly || (Link.field() && !Link.canWrite()));
}

void DBEdit::textTyped() {
  if (Link.field()) Link.write(Text);
}

}  // namespace ui
