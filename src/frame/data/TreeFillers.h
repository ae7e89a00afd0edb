#pragma once
// Trees filled from self-referencing tables (sales areas, item groups, users under their
// groups). A node's text begins with the row's key and ":", so a node is found again by
// key: areas and groups read key:parent: name, users key:name. A row with Parent_id 0 is
// a top-level node; a child is placed under its parent wherever the parent comes in the
// table. A row whose parent is not in the tree is reported (parent key + ": Not found")
// and gets no node. Each node keeps its key in Data and its parent's key in DataText.
#include <string>

#include "platform/db/Money.h"

namespace ui {
class Form;
class Tree;
struct TreeNode;
}  // namespace ui

// What the users tree keeps with each node.
struct TUserTreeNode {
  Currency mUser_ID;
  Currency mParent_ID;
  std::string ArabicName;
  std::string EnglishName;
};

void LoadAreasTree(ui::Form* Form, ui::Tree& TreeView);
// Group names in the form's language (Group_name when the form is right to left).
void LoadGroupsTree(ui::Form* Form, ui::Tree& TreeView);
void LoadUsersTree(ui::Form* Form, ui::Tree& TreeView);
// Any self-referencing table: SQL reads the key, the parent key and the name, in that
// order of columns; nodes read key:parent: name. A statement that cannot be read is shown
// and leaves the tree as it was.
void LoadKeyParentTree(ui::Tree& TreeView, const std::string& SQL);

// What the users tree keeps with a node it made.
TUserTreeNode UserTreeNodeOf(const ui::TreeNode& Node);

// Index, in display order, of the first node whose text up to the first ":" reads as the
// integer Id; -1 when none.
int FindNodeById(const ui::Tree& TreeView, int Id);
// That node itself, or null.
ui::TreeNode* FindTreeNodeById(const ui::Tree& TreeView, int Id);
