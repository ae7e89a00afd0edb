#pragma once
// Zones and cities: the tree editor of Areas (add a top zone or a child, rename, delete a
// leaf no customer uses, find by name) and the zone picker the customer screen and the
// web shop's registration choose from.
#include <functional>
#include <string>

#include "foundation/library/MsgHolder.h"
#include "masters/frame/TreeEditor.h"
#include "platform/ui/Form.h"

namespace ui {
class Tree;
}

class TAreaTree : public masters::TTreeEditor {
 public:
  TAreaTree();
  // Asks a zone's name: a new zone under parent (zoneId 0), or the zone's new name
  // (offered its current one). An empty answer writes nothing.
  void EditArea(int parentId, int zoneId, const std::string& current = "");
  void RootClick();
  void AddClick();
  void EditClick();
};

class TUniFormSelectArea : public ui::Form {
 public:
  TUniFormSelectArea();
  bool AllowSelect = false;
  int SelArea_id = 0;
  int SelParent_id = 0;
  Tx60MsgHolder Fx;
  ui::Tree* Tree = nullptr;

  void LoadTree();
  // The selected zone's name ("" when none).
  std::string SelectedName() const;
  void OkClick();
  void FindClick();
  void FindFor(const std::string& text);

 private:
  void readSelection();
};

// Loads the tree and shows the picker modally; bit 0 of flags allows choosing a zone.
// onResult receives the picker and the modal result.
void SelectArea(std::function<void(TUniFormSelectArea&, int)> onResult, int flags);

// "AreaTree" and the screen key "Area_Tree".
void RegisterAreaTree();
