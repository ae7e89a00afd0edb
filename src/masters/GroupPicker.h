#pragma once
// The group picker: the tree of item groups in a modal box; any group, top or leaf, may be
// chosen (the item's own save refuses a group that has sub-groups).
#include <functional>
#include <string>

#include "foundation/library/MsgHolder.h"
#include "platform/ui/Form.h"

namespace ui {
class Tree;
}

class TUniFormSelectGroup : public ui::Form {
 public:
  TUniFormSelectGroup();

  ui::Tree* Tree = nullptr;
  Tx60MsgHolder Fx;

  // Results, read on modal result 1.
  int SelGroup_id = 0;
  int SelParent_id = 0;
  std::string SelGroupText;  // ": " and the name, as the node shows them

  void OkClick();
  void FindClick();
  void FindFor(const std::string& text);

 private:
  void readSelection();
};

// Shows the session's group picker; onResult gets it and the modal result (1 OK) only
// while the user who opened it is still logged in. An empty table shows "No records." and
// the picker closes without calling back.
void ShowSelectGroup(std::function<void(TUniFormSelectGroup& picker, int modalResult)> onResult);
