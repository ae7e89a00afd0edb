#pragma once
// Postponed sales bills: the open postponed sales of a store with their customers and what
// they paid, printed from template "455" (dataset "dbX").
#include "reports/frame/PostponedBillsScreen.h"

class TRep455 : public TPostponedBillsScreen {
 public:
  static constexpr const char* kScreenKey = "Rep455_Sales_postponed";
  TRep455();
};

// The opener (the reports browser's "PrintRep455").
void PrintRep455();
