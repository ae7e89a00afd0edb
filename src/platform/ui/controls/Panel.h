#pragma once
#include "platform/ui/Component.h"

namespace ui {

// A container with an optional caption and border.
class Panel : public Component {
 public:
  const char* type() const override { return "panel"; }
  bool Border = false;
  // Drawn in the house caption style (caption panels of the form setup).
  bool CaptionPanel = false;
  void writeProps(Writer& w) const override;
};

// A framed group with a caption.
class GroupBox : public Component {
 public:
  const char* type() const override { return "groupbox"; }
};

// A row of buttons along an edge.
class Toolbar : public Component {
 public:
  Toolbar() { ChildLayout = Layout::Row; }
  const char* type() const override { return "toolbar"; }
};

// Lets the user resize the docked sibling before it.
class Splitter : public Component {
 public:
  const char* type() const override { return "splitter"; }
};

}  // namespace ui
