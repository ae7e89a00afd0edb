#pragma once
#include <string>

#include "platform/ui/Component.h"

namespace ui {

// A push button. Flat buttons are the speed buttons of tool bars. Glyph names a picture of
// the client's icon set (add, ok, delete, cancel, save, exit, edit, search, print, refresh,
// calendar, first, prior, next, last, select, clear, adjust, pay, outlay, pay2).
class Button : public Component {
 public:
  const char* type() const override { return "button"; }
  std::string Glyph;
  bool Flat = false;
  bool Default = false;   // Enter on the form clicks it
  bool Cancel = false;    // Escape on the form clicks it
  int ModalResult = 0;    // set on the form and closes it when clicked
  // Drops what the form's boxes show (a Cancel, a Close): it gives up a typing a box of its
  // form refused and acts. A button is of this kind when it says so here, is the form's
  // Cancel button, closes with mrCancel, or is named a Cancel or a Close ("btnCancel_db1",
  // "btnClose"); every other button takes what the boxes show and waits until no box of
  // its form shows a refused typing (RefusedTyping.h).
  bool GivesUp = false;
  // Opens a picker whose choice fills a box ("..."): choosing mends a refused typing, so it
  // acts while a box shows one.
  bool Picks = false;
  bool givesUp() const;
  // A press of the button, by a click or by the key its caption names: the same checks
  // either way, then OnClick, then ModalResult closes the form.
  void Click();
  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;
};

// The flat picture buttons of tool bars.
class SpeedButton : public Button {
 public:
  SpeedButton() { Flat = true; }
};

// A button with a picture and a caption.
class BitBtn : public Button {};

class PopupMenu;

// A button that opens a popup menu under itself: at its left edge in left-to-right forms,
// at its right edge in right-to-left ones.
class MenuButton : public Button {
 public:
  const char* type() const override { return "menubutton"; }
  PopupMenu* Menu = nullptr;
  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;
};

}  // namespace ui
