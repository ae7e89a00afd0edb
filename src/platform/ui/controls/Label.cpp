/*
 * Sends a label's alignment and wrapping to the browser after the common component properties; an
 * alignment other than Right or Center goes out as "left".
 */
#include "platform/ui/controls/Label.h"

#include "platform/ui/Writer.h"

namespace ui {

const char* TextAlignName(TextAlign a) {
  switch (a) {
    case TextAlign::Right: return "right";
    case TextAlign::Center: return "center";
    case TextAlign::Left: break;
  }
  return "left";
}

void Label::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.prop("alignment", TextAlignName(TextAlignment));
  w.prop("wrap", WordWrap);
}

}  // namespace ui
