#pragma once
// The tree editor: a self-referencing master table kept as a tree whose node texts carry
// the row's id and its parent's id ("7:2: Giza"). There is no dataset: each change is a
// statement followed by a full reload, which clears the selection. The frame owns the
// selection, the delete flow (right, children, in use, question), Find, and the writes
// (a new row takes the next id under the next-number lock); the screen declares its
// loader and messages and asks its names its own way (a prompt, a panel).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "masters/frame/MasterForm.h"

namespace ui {
class Tree;
struct TreeNode;
}  // namespace ui

namespace masters {

// The first row of a key-parent table whose name (the column) matches the typed text, "*"
// its only wildcard (followed by one when appendStar), and its node in the tree; null when
// nothing matches or the row has no node. A failing statement ends the event with its
// reason.
ui::TreeNode* FindTreeNodeByName(ui::Form* form, const ui::Tree& tree, const TMasterTable& table,
                                 const std::string& column, const std::string& text, bool appendStar);

class TTreeEditor : public TMasterForm {
 public:
  ui::Tree* Tree = nullptr;
  std::string ParentField = "Parent_id";
  // Fills the tree (LoadAreasTree, LoadGroupsTree, ...).
  std::function<void(ui::Tree&)> Loader;
  int ChildrenMsg = 0;           // a node with children cannot go
  int DeleteQuestionMsg = 0;     // the question, followed by the node's text
  int FindMsg = 0;               // Find prompt's title
  int NotFoundMsg = 0;           // Find without a match (ends the event)
  bool FindAppendsStar = false;  // the typed text is followed by "*"

  struct TSelection {
    int id = 0;
    int parent = 0;
    std::string text;
  };
  TSelection ReadSelected() const;
  // Reloads the tree; the selection is cleared.
  void LoadTree();
  void OpenData() override { LoadTree(); }

  // Writes a row: a new one (id 0) takes the next id and the parent (Null for 0); an
  // existing one gets the values. A refused statement ends the event with its reason.
  // The tree is reloaded; answers the row's id.
  int WriteNode(int id, int parent, const std::vector<std::pair<std::string, db::Value>>& values);
  // Refuses, with the screen's message, a name too long for its column or already another
  // node's (the first name is unique).
  void CheckNode(int id, const std::vector<std::pair<std::string, db::Value>>& values);
  // The characters the column of a node's name holds (0: no limit declared).
  int NameLimit(const std::string& column);

  void DeleteClick() override;
  void FindClick();
  void FindFor(const std::string& text);
  void SelectId(int id);

 protected:
  TTreeEditor(const std::string& formName, const ui::BiStr& caption);

 private:
  void deleteNow(int id);
};

}  // namespace masters
