#include "platform/ui/controls/Button.h"

#include "platform/ui/Form.h"
#include "platform/ui/Writer.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/PopupMenu.h"
#include "platform/ui/controls/RefusedTyping.h"

namespace ui {

void Button::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.prop("glyph", Glyph);
  w.prop("flat", Flat);
  w.prop("default", Default);
  w.prop("cancel", Cancel);
}

void Button::handleEvent(const std::string& ev, const Args& args) {
  // A button that gives up (Cancel, Escape's button) or opens a picker acts whatever the
  // boxes show; any other waits until no box of the form shows a typing it refused.
  if (ev == "click" && form() && Enabled && Visible && reachable() && !Cancel && !GivesUp && !Picks && ModalResult != mrCancel)
    RefuseWhilePlainBoxShowsRefused(*form());
  Component::handleEvent(ev, args);
  if (ev == "click" && ModalResult != 0 && form()) {
    form()->ModalResult = ModalResult;
    form()->Close();
  }
}

void MenuButton::writeProps(Writer& w) const {
  Button::writeProps(w);
  w.prop("menu", Menu ? Menu->name() : std::string());
}

void MenuButton::handleEvent(const std::string& ev, const Args& args) {
  Button::handleEvent(ev, args);
  if (ev == "click" && Menu) Menu->Popup(*this);
}

}  // namespace ui
