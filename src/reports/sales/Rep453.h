#pragma once
// Point-of-sale sales & rejections: the point-of-sale invoices or returns of a store (or of
// every store), by number, period and status, printed from template "453" (dataset "dbx").
#include "reports/frame/ReportScreen.h"

class TRep453 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep453_POS_Rejections";
  TRep453();

  TStoreCriterion* Stores = nullptr;
  TNumbersCriterion* Numbers = nullptr;
  TDateRangeCriterion* Dates = nullptr;
  TChoiceCriterion* Types = nullptr;
  TStatusCriterion* Status = nullptr;
};

// The opener (the reports browser's "PrintRep453").
void PrintRep453();
