#pragma once
// Sales & rejections: sales invoices and sales returns of chosen stores, by number, period,
// customer and status, printed from template "432" (dataset "dbX").
#include "reports/frame/ReportScreen.h"

class TRep432 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep432_Sales_Rejections";
  TRep432();

  TStoreCriterion* Stores = nullptr;
  TNumbersCriterion* Numbers = nullptr;
  TDateRangeCriterion* Dates = nullptr;
  TPartyCriterion* Customer = nullptr;
  TStatusCriterion* Status = nullptr;
  TChoiceCriterion* Types = nullptr;
};

// The opener (the reports browser's "PrintRep432").
void PrintRep432();
