#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Component.h"

namespace ui {

// A drop-down list; each item may carry a hidden key.
class ComboBox : public Component {
 public:
  const char* type() const override { return "combo"; }
  struct Item {
    std::string text;
    std::string key;
  };
  std::vector<Item> Items;
  int ItemIndex = -1;
  std::string Text;      // the typed text of an editable combo
  bool Editable = false;
  std::function<void()> OnChange;

  void addItem(std::string text, std::string key = {}) { Items.push_back({std::move(text), std::move(key)}); }
  void clear() { Items.clear(); ItemIndex = -1; Text.clear(); }
  // The key of the chosen item ("" when none).
  std::string selectedKey() const;
  // Chooses the item with this key; false (and no choice) when none has it.
  bool selectKey(const std::string& key);

  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;
};

}  // namespace ui
