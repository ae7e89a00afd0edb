#pragma once
// The list editor: the rows of the master table edited in place in the grid G, with the
// record editor's data buttons, Refresh and Close. Delete removes the current row at once,
// without a question, when the Delete right and the in-use guard let it.
#include <string>
#include <vector>

#include "masters/frame/MasterForm.h"

namespace ui {
class DBGrid;
struct GridColumn;
}  // namespace ui

namespace masters {

class TListEditor : public TMasterForm {
 public:
  ui::DBGrid* G = nullptr;
  void DeleteClick() override;

 protected:
  // extraButtons come after the data buttons, before Refresh and Close.
  TListEditor(const std::string& formName, const ui::BiStr& caption, std::vector<TToolButton> extraButtons = {});
  ui::GridColumn& AddColumn(const std::string& field, const ui::BiStr& title, int width);
};

}  // namespace masters
