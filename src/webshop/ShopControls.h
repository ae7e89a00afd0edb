#pragma once
// The few building blocks every shop page lays out the same way: a grid of captioned boxes,
// a bar of buttons and its buttons.
#include <functional>
#include <string>

#include "platform/ui/Component.h"

namespace ui {
class Form;
class Edit;
class Panel;
class Button;
}  // namespace ui

namespace webshop {

// A panel docked at `align` that lays its children out in `columns` columns.
ui::Panel& BoxGrid(ui::Form& form, const std::string& name, ui::Align align, int columns);
// A caption ("lbl" + name) and an edit beside it in the grid.
ui::Edit& CaptionedEdit(ui::Form& form, ui::Component& grid, const std::string& name, const char* arabic,
                        const char* english, bool readOnly = false);
// A row of buttons docked at `align`.
ui::Panel& ButtonBar(ui::Form& form, ui::Align align = ui::Align::Bottom, const std::string& name = "pnlButtons");
ui::Button& BarButton(ui::Form& form, ui::Panel& bar, const std::string& name, const char* arabic, const char* english,
                      std::function<void()> click);

}  // namespace webshop
