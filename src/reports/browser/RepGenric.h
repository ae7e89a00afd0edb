#pragma once
// The reports browser: a tree of six categories and their reports. Double clicking an entry
// (or Enter on it) opens that report through its key; category nodes and entries whose
// report has no opener do nothing. Each report checks its own Open right.
#include <string>

#include "platform/ui/Form.h"

namespace ui {
class Button;
class GroupBox;
class Panel;
class Tree;
}  // namespace ui

class TRepGenric : public ui::Form {
 public:
  TRepGenric();

  ui::Panel* FormCap = nullptr;
  ui::Button* btnClose = nullptr;
  ui::GroupBox* x60GroupBox2 = nullptr;
  ui::Tree* tv1 = nullptr;

  // The key of the entry being dispatched (upper case; cleared once its report opened) and
  // the key of the node last made current.
  std::string CurrentKey;
  std::string CurrentNodeKey;

  // Sizes the screen and fills the tree from the table.
  void Build();
  // The action of a click or double click on the current node.
  void OpenCurrent();
};

// Opens the session's browser (after the check of "Rep_Generic", which no screen registers,
// so it holds for everybody), keeping Key as the current key. The main form passes "".
void ShowRepGenric(const std::string& Key);
