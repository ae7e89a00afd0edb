/*
 * Sends a panel's border and caption style after the common component properties.
 */
#include "platform/ui/controls/Panel.h"

#include "platform/ui/Writer.h"

namespace ui {

void Panel::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.prop("border", Border);
  w.prop("captionPanel", CaptionPanel);
}

}  // namespace ui
