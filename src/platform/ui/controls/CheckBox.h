#pragma once
#include <functional>

#include "platform/ui/Component.h"
#include "platform/ui/controls/FieldLink.h"

namespace ui {

// A check box; bound to a Boolean (or 0/1 flag) field when Link is bound.
class CheckBox : public Component {
 public:
  const char* type() const override { return "checkbox"; }
  bool Checked = false;
  bool ReadOnly = false;
  FieldLink Link;
  std::function<void()> OnChange;
  bool checked() const;
  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;
};

// One choice of a group of radio buttons (those with the same Group in one parent).
class RadioButton : public Component {
 public:
  const char* type() const override { return "radio"; }
  bool Checked = false;
  std::string Group;
  std::function<void()> OnChange;
  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;
};

// A framed list of choices; ItemIndex -1 = none.
class RadioGroup : public Component {
 public:
  const char* type() const override { return "radiogroup"; }
  std::vector<BiStr> Items;
  int ItemIndex = -1;
  int ItemColumns = 1;
  std::function<void()> OnChange;
  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;
};

}  // namespace ui
