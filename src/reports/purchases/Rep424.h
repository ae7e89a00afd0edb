#pragma once
// The vendors' monthly ledger of one year and month, printed from template "424" (dataset "dbx").
#include "reports/frame/AccountScreens.h"

class TRep424 : public TAccountLedgerScreen {
 public:
  static constexpr const char* kScreenKey = "Rep424_VendorsLedger";
  TRep424();
};

// The opener (the reports browser's "PrintRep424").
void PrintRep424();
