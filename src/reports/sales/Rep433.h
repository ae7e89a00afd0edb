#pragma once
// The customers' current balances, printed from template "433" (dataset "dbx").
#include "reports/frame/AccountScreens.h"

class TRep433 : public TAccountBalanceScreen {
 public:
  static constexpr const char* kScreenKey = "Rep433_CustomersBalance";
  TRep433();
};

// The opener (the reports browser's "PrintRep433").
void PrintRep433();
