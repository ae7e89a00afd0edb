#pragma once
// Sales representatives, with their sales target, commission rate, the basis of the
// commission and whether they collect payments.
#include "masters/PersonEditor.h"

class TCommEdit : public TPersonEditor {
 public:
  TCommEdit();

 protected:
  void SavePersonRules() override;
};

// "CommEdit" (no Open right asked) and the screen key "Comm_Edit".
void RegisterCommEdit();
