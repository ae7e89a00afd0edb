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

bool Button::givesUp() const {
  if (GivesUp || Cancel || ModalResult == mrCancel) return true;
  for (std::string_view kind : {"btnCancel", "btn_Cancel", "btnClose", "btn_Close"})
    if (name().starts_with(kind)) return true;
  return false;
}

void Button::Click() {
  // A button that gives up (Cancel, Close, Escape's button) drops the refused typings and
  // acts; one that opens a picker acts whatever the boxes show (its choice mends them); any
  // other waits until no box of the form shows a typing it refused.
  if (Form* f = form()) {
    if (givesUp()) GiveUpRefusedTypings(*f);
    else if (!Picks) RefuseWhilePlainBoxShowsRefused(*f);
  }
  if (OnClick) OnClick();
  if (ModalResult != 0 && form()) {
    form()->ModalResult = ModalResult;
    form()->Close();
  }
}

void Button::handleEvent(const std::string& ev, const Args& args) {
  if (ev != "click") {
    Component::handleEvent(ev, args);
    return;
  }
  // A control the user cannot reach does not act.
  if (!Enabled || !Visible) throw Refused("'" + name() + "' is disabled");
  requireReachable();
  Click();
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
