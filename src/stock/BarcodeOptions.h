#pragma once
// The label options screen: the label's size and the place and size of its seven
// elements, in millimetres. Every Preview, Default and OK lays the label template out
// from the boxes and stores the 30 settings; opening the screen does it once.
#include <string>

#include "platform/ui/Form.h"

class TBarcodeoptions : public ui::Form {
 public:
  TBarcodeoptions();
  // The session's settings stored, then the boxes show the 30 label settings (the
  // defaults while no label size was ever stored).
  void LoadBoxes();
  // Boxes into the template and the settings; a box that is not a whole number refuses
  // with a message naming it, and nothing is written.
  void ApplyLayout();
  void SetDefaults();  // "Default": the default layout, applied and stored
  void Preview();      // "Preview": applied, then a sample label as PDF
  std::string Box(const std::string& name) const;
  void SetBox(const std::string& name, const std::string& text);
};

// The action "BarcodeSetupOptions": the session's options screen, brought to the front
// when open.
void ShowBarcodeSetupOptions();
