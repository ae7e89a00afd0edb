#pragma once
// The tree of item groups: a group takes sub-groups or items, never both (items hang on
// groups without sub-groups). Names are typed in a panel under the tree.
#include <string>

#include "masters/frame/TreeEditor.h"

namespace ui {
class Edit;
class Panel;
}  // namespace ui

class TGroupTree : public masters::TTreeEditor {
 public:
  TGroupTree();

  ui::Panel* pnlGroupEdit = nullptr;
  ui::Edit* xS1 = nullptr;  // the Arabic name
  ui::Edit* xS2 = nullptr;  // the English name

  // The buttons: each does nothing, silently, without its right.
  void RootClick();
  void AddUnderClick();
  void EditClick();
  void DeleteClick() override;
  void OkClick();
  void CancelClick();

 private:
  void openPanel(int editedId, int parent, const std::string& nameA, const std::string& nameE);
  int editedId_ = 0;  // 0: a new group
  int newParent_ = 0;
};

// "GroupTree" (no Open right asked) and the screen key "Group_Tree".
void RegisterGroupTree();

// The "Please select node first" text of the groups screen and picker.
std::string SelectNodeFirstText();
