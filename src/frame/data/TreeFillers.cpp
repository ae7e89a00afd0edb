/*
 * Turns the rows of a self-referencing table into nodes of a tree control, and finds those nodes
 * again by the key at the start of their text. Each loader passes its statement, name column and
 * text form to fill, which reads the whole result into memory before build clears the tree and
 * grows it anew. The lookups parse the text that readRows composed, so the two sides must agree on
 * its format.
 */
#include "frame/data/TreeFillers.h"

#include <deque>
#include <map>
#include <vector>

#include "foundation/routines/Converters.h"
#include "frame/data/DataSetOpeners.h"
#include "frame/data/SessionConn.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Tree.h"

namespace {

struct TreeRow {
  int id = 0;
  int parent = 0;
  std::string name;  // trimmed
  std::string text;  // the node text
  // Set once the row has a node. It stops a second placement, and rows still false at the end are
  // the ones build reports.
  bool placed = false;
};

enum class NodeText { KeyParentName, KeyName };

// Columns 0 and 1 must be the key and the parent key, since they are read by position. The opened
// flag lets the caller tell an empty table from a failed read; both return no rows.
std::vector<TreeRow> readRows(const std::string& sql, int nameColumn, bool readOnly, bool showError, NodeText form,
                              bool& opened) {
  std::vector<TreeRow> rows;
  opened = false;
  Tx11AdoConnection* c = SessionConn();
  if (!c) return rows;
  auto ds = OpenRecordset(*c, sql, readOnly, showError);
  if (!ds) return rows;
  opened = true;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    TreeRow r;
    r.id = FieldAsInt(ds->Fields(0));
    r.parent = FieldAsInt(ds->Fields(1));
    r.name = FieldAsTrimStr(ds->Fields(nameColumn));
    // Key 7 under parent 3 named North reads "7:3: North" in the first form and "7:North" in the
    // second.
    r.text = form == NodeText::KeyParentName
                 ? std::to_string(r.id) + ":" + std::to_string(r.parent) + ": " + r.name
                 : std::to_string(r.id) + ":" + r.name;
    rows.push_back(std::move(r));
  }
  return rows;
}

// Two passes: first the rows are grouped under their parent keys, then the tree grows from
// the top-level rows down, so the order of the rows in the table does not matter.
void build(ui::Tree& tree, std::vector<TreeRow>& rows) {
  tree.BeginUpdate();
  tree.clear();
  std::map<int, std::vector<size_t>> children;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].parent != 0) children[rows[i].parent].push_back(i);
  // Nodes still waiting for their children, first in, first out, so the tree grows level by level.
  // The node pointers stay valid while siblings are added because the tree holds its nodes through
  // unique_ptr.
  std::deque<std::pair<ui::TreeNode*, size_t>> pending;
  auto place = [&](ui::TreeNode* node, size_t i) {
    rows[i].placed = true;
    node->Data = rows[i].id;
    node->DataText = std::to_string(rows[i].parent);
    pending.emplace_back(node, i);
  };
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].parent == 0) place(&tree.addTop(rows[i].text), i);
  while (!pending.empty()) {
    auto [node, i] = pending.front();
    pending.pop_front();
    auto it = children.find(rows[i].id);
    if (it == children.end()) continue;
    // Two rows with the same key share one child list; the placed test gives the children to
    // whichever node leaves the queue first.
    for (size_t child : it->second)
      if (!rows[child].placed) place(&tree.addChild(*node, rows[child].text), child);
  }
  // Besides rows with a missing parent, this catches loops such as 4 under 5 and 5 under 4, which
  // no top-level row leads to. Each such row gets its own message.
  for (const auto& r : rows)
    if (!r.placed) ui::ShowMessage(ui::MsgKind::Error, std::to_string(r.parent) + ": Not found");
  tree.EndUpdate();
}

void fill(ui::Tree& tree, const std::string& sql, int nameColumn, bool readOnly, bool showError, NodeText form) {
  bool opened = false;
  auto rows = readRows(sql, nameColumn, readOnly, showError, form, opened);
  if (!opened) return;  // the tree stays as it was
  build(tree, rows);
}

bool idMatches(const ui::TreeNode& n, int id) {
  const auto colon = n.Text.find(':');
  return VarToIntDef(db::Value(n.Text.substr(0, colon))) == id;
}

// Visits a node before its children and adds one to index for each node passed. With A holding B,
// followed by C, a search for C passes A and B and stops at index 2. After a miss index equals the
// node count, so callers must check the result first.
bool walk(const std::vector<std::unique_ptr<ui::TreeNode>>& nodes, int id, int& index, ui::TreeNode*& found) {
  for (const auto& n : nodes) {
    if (idMatches(*n, id)) {
      found = n.get();
      return true;
    }
    ++index;
    if (walk(n->Items, id, index, found)) return true;
  }
  return false;
}

}  // namespace

void LoadAreasTree(ui::Form*, ui::Tree& TreeView) {
  fill(TreeView, "Select  Area_id,Parent_id,Area_name From Areas Order By Parent_id, Area_id;", 2, true, true,
       NodeText::KeyParentName);
}

void LoadGroupsTree(ui::Form* Form, ui::Tree& TreeView) {
  // A null Form counts as left to right and so reads Group_name_e.
  const bool rtl = Form && Form->RightToLeft;
  fill(TreeView, "Select Group_id, Parent_id, Group_name,Group_name_e From IGroups Order By Parent_id, Group_id;",
       rtl ? 2 : 3, false, false, NodeText::KeyParentName);
}

void LoadKeyParentTree(ui::Tree& TreeView, const std::string& SQL) {
  fill(TreeView, SQL, 2, true, true, NodeText::KeyParentName);
}

void LoadUsersTree(ui::Form*, ui::Tree& TreeView) {
  fill(TreeView, "Select User_ID, Parent_id, User_name,User_name as User_namee From secUsers Order By Parent_id, User_ID;",
       2, true, true, NodeText::KeyName);
}

// Meant for key:name texts: all that follows the first ":" becomes both names, so "7:3: North"
// would give "3: North".
TUserTreeNode UserTreeNodeOf(const ui::TreeNode& Node) {
  TUserTreeNode u;
  u.mUser_ID = Currency::fromInt(Node.Data);
  u.mParent_ID = Currency::fromInt(VarToIntDef(db::Value(Node.DataText)));
  const auto colon = Node.Text.find(':');
  u.ArabicName = u.EnglishName = colon == std::string::npos ? std::string() : Node.Text.substr(colon + 1);
  return u;
}

int FindNodeById(const ui::Tree& TreeView, int Id) {
  int index = 0;
  ui::TreeNode* found = nullptr;
  return walk(TreeView.items(), Id, index, found) ? index : -1;
}

ui::TreeNode* FindTreeNodeById(const ui::Tree& TreeView, int Id) {
  int index = 0;
  ui::TreeNode* found = nullptr;
  walk(TreeView.items(), Id, index, found);
  return found;
}
