#pragma once
// The units of measure (box, strip, bottle...), edited in place; a unit an item uses can
// be neither changed nor deleted.
#include <string>

#include "masters/frame/ListEditor.h"

class TListUnits : public masters::TListEditor {
 public:
  TListUnits();
  void GotoClick();
  void FindClick();
  void GotoNumber(const std::string& text);
  void FindName(const std::string& text);

 protected:
  void SaveRules() override;
};

// "ListUnits" (no Open right asked) and the screen key "List_Units".
void RegisterListUnits();
