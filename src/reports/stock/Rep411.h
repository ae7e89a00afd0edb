#pragma once
// Items' transactions: the stock vouchers of chosen stores with their remarks and users,
// by number, type, period and status, printed from template "411" (dataset "dbx").
#include "reports/frame/ReportScreen.h"

class TRep411 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep411_ItemsTrans";
  TRep411();

  TStoreCriterion* Stores = nullptr;
  TNumbersCriterion* Numbers = nullptr;
  TDateRangeCriterion* Dates = nullptr;
  TChoiceCriterion* Types = nullptr;
  TStatusCriterion* Status = nullptr;
};

// The opener (the reports browser's "PrintRep411").
void PrintRep411();
