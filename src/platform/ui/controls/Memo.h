#pragma once
#include <functional>
#include <string>

#include "platform/ui/Component.h"
#include "platform/ui/controls/FieldLink.h"

namespace ui {

// A multi-line text box; bound to a field when Link is bound.
class Memo : public Component {
 public:
  const char* type() const override { return "memo"; }
  std::string Text;
  bool ReadOnly = false;
  int MaxLength = 0;
  bool WordWrap = true;
  FieldLink Link;
  std::function<void()> OnChange;
  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;
  // MaxLength, never more than the bound column holds (0 = unlimited).
  int CharLimit() const;
};

}  // namespace ui
