#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Component.h"

namespace ui {

struct TreeNode {
  int id = 0;
  std::string Text;
  std::int64_t Data = 0;   // what the screen keeps with the node (a key)
  std::string DataText;    // or a text key
  TreeNode* Parent = nullptr;
  std::vector<std::unique_ptr<TreeNode>> Items;
};

// A tree of text nodes with data.
class Tree : public Component {
 public:
  const char* type() const override { return "tree"; }

  TreeNode& addTop(std::string text, std::int64_t data = 0);
  TreeNode& addChild(TreeNode& parent, std::string text, std::int64_t data = 0);
  void clear();
  // Kept for screens that bracket long fills; the browser gets the tree when the event ends.
  void BeginUpdate() { ++updating_; }
  void EndUpdate() { if (updating_ > 0) --updating_; }
  const std::vector<std::unique_ptr<TreeNode>>& items() const { return roots_; }
  TreeNode* selected() const { return selected_; }
  void select(TreeNode* node);
  TreeNode* findNode(int id) const;
  // The first node, in display order, whose text starts with prefix (case-insensitive
  // for Latin letters); null when none.
  TreeNode* findByTextPrefix(const std::string& prefix) const;
  bool FullExpand = false;

  std::function<void()> OnChange;      // selection changed
  std::function<void()> OnEnterKey;    // Enter on a node

  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;

 protected:
  void keyDown(KeyEvent& key) override;

 private:
  int nextId_ = 0;
  int updating_ = 0;
  std::vector<std::unique_ptr<TreeNode>> roots_;
  TreeNode* selected_ = nullptr;
};

}  // namespace ui
