#pragma once
// Postponed purchase bills: the open postponed purchases of a store with their vendors and
// what is still due, printed from template "456" (dataset "dbx").
#include "reports/frame/PostponedBillsScreen.h"

class TRep456 : public TPostponedBillsScreen {
 public:
  static constexpr const char* kScreenKey = "Rep456_Purchase_postponed";
  TRep456();
};

// The opener (the reports browser's "PrintRep456").
void PrintRep456();
