/*
 * Declares a menu as a tree of items that own their sub-items. PopupMenu keeps the tree under a
 * root item and passes add and addSeparator on to it, so top-level items and sub-menus are built
 * by the same code.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Component.h"

namespace ui {

struct MenuItem {
  // Given by add; an item made in another way keeps 0 and cannot be told apart by id.
  int id = 0;
  BiStr Caption;
  bool Enabled = true, Visible = true;
  bool Separator = false;
  std::string Group;
  std::function<void()> OnClick;
  std::vector<std::unique_ptr<MenuItem>> Items;  // a sub-menu

  MenuItem& add(BiStr caption, std::function<void()> onClick = {});
  MenuItem& addSeparator();
};

// A menu shown at a component (Popup) or under a MenuButton.
class PopupMenu : public Component {
 public:
  PopupMenu() { Visible = true; }
  const char* type() const override { return "popupmenu"; }
  bool drawn() const override { return false; }
  MenuItem& add(BiStr caption, std::function<void()> onClick = {});
  MenuItem& addSeparator();
  MenuItem* findItem(int id) const;
  const std::vector<std::unique_ptr<MenuItem>>& items() const { return root_.Items; }
  // Shows the menu under `at`.
  void Popup(const Component& at);
  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;

 private:
  // Only its Items are sent and searched; the root itself is not an entry of the menu.
  MenuItem root_;
};

}  // namespace ui
