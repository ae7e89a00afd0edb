#pragma once
// The row of buttons that closes a dialog (Ok/Save, Cancel, ...), built the same way on
// every form that has one.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ui/Component.h"

namespace ui {
class Button;
class Form;
}  // namespace ui

// Written with designated initializers naming only what a button needs: every member
// states its default, so the ones left out are empty by intent.
struct DialogButton {
  std::string name{};  // "btnOk", "btnSave", "btnCancel" ...
  std::string arabic{};
  std::string english{};
  std::string glyph{};
  bool isDefault = false;  // Enter on the form clicks it
  bool isCancel = false;   // Escape on the form clicks it
  int modalResult = 0;     // set on the form and closes it when clicked
  std::string hint{};
  std::function<void()> onClick{};
};

// Adds the buttons, in order, to container; returns them in the same order.
std::vector<ui::Button*> AddDialogButtons(ui::Form& form, ui::Component& container,
                                          std::initializer_list<DialogButton> buttons);

// Adds the form's tool bar "ToolBar" along the given edge with the buttons in it.
std::vector<ui::Button*> AddDialogButtons(ui::Form& form, std::initializer_list<DialogButton> buttons,
                                          ui::Align edge = ui::Align::Bottom);
