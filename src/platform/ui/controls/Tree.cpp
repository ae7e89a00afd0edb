/*
 * Keeps a tree of nodes, sends it whole to the browser and maps the node ids that come back to
 * nodes. The tree owns its nodes, while selected_ and Parent are plain pointers into it. A select
 * or change event goes through select, which calls OnChange; a double click sets the selection
 * directly before the common handling runs.
 */
#include "platform/ui/controls/Tree.h"

#include <cctype>
#include <climits>

#include "platform/ui/Writer.h"

namespace ui {

namespace {
void writeNodes(Writer& w, const std::vector<std::unique_ptr<TreeNode>>& nodes) {
  w.beginArray();
  for (const auto& n : nodes) {
    w.beginObject();
    w.prop("id", n->id);
    w.prop("text", n->Text);
    w.key("items");
    writeNodes(w, n->Items);
    w.endObject();
  }
  w.endArray();
}
TreeNode* findIn(const std::vector<std::unique_ptr<TreeNode>>& nodes, int id) {
  for (const auto& n : nodes) {
    if (n->id == id) return n.get();
    if (TreeNode* m = findIn(n->Items, id)) return m;
  }
  return nullptr;
}
// Looks at a node before its children and at those before its next sibling, so a match deep under
// the first root wins over the second root.
TreeNode* findPrefix(const std::vector<std::unique_ptr<TreeNode>>& nodes, const std::string& prefix) {
  for (const auto& n : nodes) {
    if (StartsWithTextCI(n->Text, prefix)) return n.get();
    if (TreeNode* m = findPrefix(n->Items, prefix)) return m;
  }
  return nullptr;
}
}  // namespace

TreeNode& Tree::addTop(std::string text, std::int64_t data) {
  auto n = std::make_unique<TreeNode>();
  // Ids start at 1, which leaves 0 to mean no selection. clear does not reset the counter, so an
  // id the browser still holds from before it does not name a new node.
  n->id = ++nextId_;
  n->Text = std::move(text);
  n->Data = data;
  roots_.push_back(std::move(n));
  return *roots_.back();
}

TreeNode& Tree::addChild(TreeNode& parent, std::string text, std::int64_t data) {
  auto n = std::make_unique<TreeNode>();
  n->id = ++nextId_;
  n->Text = std::move(text);
  n->Data = data;
  // Stays valid as siblings are added, since each node has its own heap allocation and only the
  // owning pointers move.
  n->Parent = &parent;
  parent.Items.push_back(std::move(n));
  return *parent.Items.back();
}

void Tree::clear() {
  roots_.clear();
  // The nodes are gone, so the pointer must be dropped too, or writeProps would read a destroyed
  // node. OnChange is not called here, and references from addTop or addChild are no longer
  // usable.
  selected_ = nullptr;
}

// The node must be null or belong to this tree; it is stored unchecked and its id is read later by
// writeProps.
void Tree::select(TreeNode* node) {
  if (node == selected_) return;
  selected_ = node;
  if (OnChange) OnChange();
}

TreeNode* Tree::findNode(int id) const { return findIn(roots_, id); }

TreeNode* Tree::findByTextPrefix(const std::string& prefix) const { return findPrefix(roots_, prefix); }

void Tree::writeProps(Writer& w) const {
  Component::writeProps(w);
  // Changes reach the browser when the event ends, so an update bracket needs no more.
  w.key("nodes");
  writeNodes(w, roots_);
  w.prop("selected", selected_ ? selected_->id : 0);
  w.prop("expanded", FullExpand);
}

// The node a browser names; an id beyond the range of node ids names none (it must not wrap
// around onto a real one).
static TreeNode* nodeOf(const Tree& tree, std::int64_t id) {
  if (id < INT_MIN || id > INT_MAX) return nullptr;
  return tree.findNode(static_cast<int>(id));
}

void Tree::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "select" || ev == "change") {
    const std::int64_t id = args.num("node", 0);
    // A missing node or 0 clears the selection, while any other id that names no node is refused.
    TreeNode* n = id ? nodeOf(*this, id) : nullptr;
    if (id && !n) throw Refused("'" + name() + "': no node " + args.str("node"));
    select(n);
    return;
  }
  if (ev == "dblclick" && args.has("node")) {
    // Selects without calling OnChange, and an unknown id leaves the selection as it is instead of
    // being refused.
    if (TreeNode* n = nodeOf(*this, args.num("node"))) selected_ = n;
  }
  Component::handleEvent(ev, args);
}

void Tree::keyDown(KeyEvent& key) {
  // The common handling goes first, so a Return it has marked as handled does not also run
  // OnEnterKey.
  Component::keyDown(key);
  if (!key.handled && key.code == VK_RETURN && OnEnterKey) OnEnterKey();
}

}  // namespace ui
