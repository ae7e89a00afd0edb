#pragma once
// A vendor's statement over a period, printed from template "423" (rows "db1").
#include "reports/frame/StatementScreen.h"

class TRep423 : public TStatementScreen {
 public:
  static constexpr const char* kScreenKey = "Rep423_VendorsTrans";
  TRep423();
};

// The opener (the reports browser's "PrintRep423").
void PrintRep423();
