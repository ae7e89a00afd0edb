#pragma once
// The vendors' current balances, printed from template "425" (dataset "dbx").
#include "reports/frame/AccountScreens.h"

class TRep425 : public TAccountBalanceScreen {
 public:
  static constexpr const char* kScreenKey = "Rep425_VendorsBalance";
  TRep425();
};

// The opener (the reports browser's "PrintRep425").
void PrintRep425();
