#pragma once
// The drivers who deliver sales invoices.
#include "masters/PersonEditor.h"

class TDriverEdit : public TPersonEditor {
 public:
  TDriverEdit();
};

// "DriverEdit" and the screen key "Driver_Edit".
void RegisterDriverEdit();
