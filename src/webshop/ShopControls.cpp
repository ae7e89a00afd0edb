/*
 * Builds panels, captioned edits and buttons on a form and returns references, so the caller can
 * adjust each control further. BoxGrid and ButtonBar make the panels; these are then passed to
 * CaptionedEdit and BarButton as the parent of what those add.
 */
#include "webshop/ShopControls.h"

#include "platform/ui/Form.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace webshop {

ui::Panel& BoxGrid(ui::Form& form, const std::string& name, ui::Align align, int columns) {
  auto& grid = form.add<ui::Panel>(name);
  grid.Alignment = align;
  grid.ChildLayout = ui::Layout::Grid;
  grid.Columns = columns;
  grid.Gap = 6;
  grid.Padding = 10;
  return grid;
}

ui::Edit& CaptionedEdit(ui::Form& form, ui::Component& grid, const std::string& name, const char* arabic,
                        const char* english, bool readOnly) {
  // The label is added before its edit, so in a grid filled in order the caption takes one cell
  // and the box the next: two columns give one field a row.
  form.add<ui::Label>("lbl" + name, &grid).setCaption(arabic, english);
  auto& e = form.add<ui::Edit>(name, &grid);
  e.ReadOnly = readOnly;
  return e;
}

ui::Panel& ButtonBar(ui::Form& form, ui::Align align, const std::string& name) {
  auto& bar = form.add<ui::Panel>(name);
  bar.Alignment = align;
  bar.ChildLayout = ui::Layout::Row;
  bar.Gap = 8;
  bar.Padding = 8;
  return bar;
}

ui::Button& BarButton(ui::Form& form, ui::Panel& bar, const std::string& name, const char* arabic, const char* english,
                      std::function<void()> click) {
  auto& b = form.add<ui::Button>(name, &bar);
  b.setCaption(arabic, english);
  b.OnClick = std::move(click);
  return b;
}

}  // namespace webshop
