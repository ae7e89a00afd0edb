#pragma once
// The receipt options: the receipt's width in millimetres and its three header and three
// footer lines. Saving lays the receipt templates out again for the width and stores the
// values in the settings.
#include <string>

#include "foundation/library/MsgHolder.h"
#include "platform/ui/Form.h"

namespace ui {
class Edit;
}

class TRecieptOptions : public ui::Form {
 public:
  TRecieptOptions();

  void LoadValues();      // the stored values into the edits
  void LayoutReceipt();   // the templates laid out for the width, then SaveValues
  void SaveValues();      // the edits into the settings
  void SetDefaultWidth(); // "Default": 80 mm and a new layout

  ui::Edit* txtRecieptWidth = nullptr;
  ui::Edit* txtHeader[3] = {};
  ui::Edit* txtFooter[3] = {};
  Tx60MsgHolder Fx;
};

// The action "RecieptSetupOptions" and the screen key "Reciept_Options".
void RegisterReceiptOptions();
void OpenReceiptOptions();
