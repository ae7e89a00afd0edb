#pragma once
#include "platform/ui/Component.h"

namespace ui {

enum class TextAlign { Left, Right, Center };

// A caption on the form. Computed captions are set with `Caption = text`.
class Label : public Component {
 public:
  const char* type() const override { return "label"; }
  TextAlign TextAlignment = TextAlign::Left;
  bool WordWrap = false;
  void writeProps(Writer& w) const override;
};

const char* TextAlignName(TextAlign a);

}  // namespace ui
