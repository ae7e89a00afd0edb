#include "masters/frame/ListEditor.h"

#include "platform/ui/controls/DBGrid.h"

namespace masters {

TListEditor::TListEditor(const std::string& formName, const ui::BiStr& caption, std::vector<TToolButton> extraButtons)
    : TMasterForm(formName, caption) {
  Width = 720;
  Height = 440;
  std::vector<TToolButton> buttons = DataButtons();
  for (TToolButton& b : extraButtons) buttons.push_back(std::move(b));
  buttons.push_back({"btnRefresh", {"تحديث", "Refresh"}, TButtonState::Always, [this] { RefreshClick(); }});
  buttons.push_back({"btnClose", {"خروج", "Close"}, TButtonState::Always, [this] { Close(); }});
  AddToolbar(buttons);
  G = &add<ui::DBGrid>("G");
  G->Alignment = ui::Align::Client;
  G->setDataSource(db_.get());

  // A row goes at once; the right and the in-use guard stand before it, the row locked
  // in the deletion's unit of work.
  db_->BeforeDelete = [this](db::Dataset&) {
    CheckRight("Delete");
    DeleteRefusal();
    RefuseInUse(true);
  };
}

ui::GridColumn& TListEditor::AddColumn(const std::string& field, const ui::BiStr& title, int width) {
  return G->addColumn(field, title, width);
}

void TListEditor::DeleteClick() {
  if (!db_->Active() || db_->IsEmpty() || db_->IsEditing()) return;
  db_->Delete();
}

}  // namespace masters
