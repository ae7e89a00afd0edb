/*
 * Builds dialog buttons from plain descriptions, either in a container the caller has or in a tool
 * bar made here, which then goes through the same first overload. The form is the one that adds
 * each button, so the returned pointers are for use and not for deletion.
 */
#include "frame/forms/DialogButtons.h"

#include "platform/ui/Form.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Panel.h"

std::vector<ui::Button*> AddDialogButtons(ui::Form& form, ui::Component& container,
                                          std::initializer_list<DialogButton> buttons) {
  std::vector<ui::Button*> added;
  added.reserve(buttons.size());
  for (const auto& b : buttons) {
    auto& button = form.add<ui::Button>(b.name, &container);
    button.setCaption(b.arabic, b.english);
    button.Glyph = b.glyph;
    button.Default = b.isDefault;
    button.Cancel = b.isCancel;
    button.ModalResult = b.modalResult;
    // Hint and click handler are assigned only when given, so an empty one leaves the button's own
    // value.
    if (!b.hint.empty()) button.Hint = b.hint;
    if (b.onClick) button.OnClick = b.onClick;
    added.push_back(&button);
  }
  return added;
}

std::vector<ui::Button*> AddDialogButtons(ui::Form& form, std::initializer_list<DialogButton> buttons,
                                          ui::Align edge) {
  auto& bar = form.add<ui::Toolbar>("ToolBar");
  bar.Alignment = edge;
  // Buttons keep clear of the form's edge and of each other.
  bar.Padding = 6;
  bar.Gap = 6;
  return AddDialogButtons(form, bar, buttons);
}
