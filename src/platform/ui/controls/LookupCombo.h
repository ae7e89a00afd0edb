#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Component.h"
#include "platform/ui/controls/FieldLink.h"

namespace ui {

// A drop-down over the rows of a list dataset: shows the list field of the session
// language, keeps the key field's value, and writes it into the bound data field.
class LookupCombo : public Component {
 public:
  const char* type() const override { return "lookup"; }

  db::Dataset* ListSource = nullptr;
  std::string KeyField;
  std::string ListFieldA, ListFieldE;  // Arabic and English list fields
  FieldLink Link;                      // the data field written (optional)
  bool MatchAnywhere = false;          // typed text matches anywhere in the item, not only at the start
  bool ClearButton = false;
  std::string Value;                   // the key, when not bound
  std::function<void()> OnChange;

  // The key shown (the bound field's value, or Value).
  std::string key() const;
  // The list text of a key ("" when the list has none).
  std::string textOf(const std::string& key) const;
  const std::string& listField() const;

  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;
};

}  // namespace ui
