#pragma once
// The customers' monthly ledger of one year and month, printed from template "431" (dataset "dbx").
#include "reports/frame/AccountScreens.h"

class TRep431 : public TAccountLedgerScreen {
 public:
  static constexpr const char* kScreenKey = "Rep431_CustomersLedger";
  TRep431();
};

// The opener (the reports browser's "PrintRep431").
void PrintRep431();
