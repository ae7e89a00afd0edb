#pragma once
// A customer's statement over a period, printed from template "430" (rows "db1"). Its
// rights are kept under the sales offers' key.
#include "reports/frame/StatementScreen.h"

class TRep430 : public TStatementScreen {
 public:
  static constexpr const char* kScreenKey = "Rep429_SalesOffers";
  TRep430();
};

// The opener (the reports browser's "PrintRep430").
void PrintRep430();
