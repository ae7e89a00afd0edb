#pragma once
// Purchases & rejections: purchase invoices and purchase returns of chosen stores, by
// number, period, vendor and status, printed from template "402" (dataset "dbx").
#include "reports/frame/ReportScreen.h"

class TRep402 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep402_Purchases_Rejections";
  TRep402();

  TStoreCriterion* Stores = nullptr;
  TNumbersCriterion* Numbers = nullptr;
  TDateRangeCriterion* Dates = nullptr;
  TPartyCriterion* Vendor = nullptr;
  TStatusCriterion* Status = nullptr;
  TChoiceCriterion* Types = nullptr;
};

// The opener (the reports browser's "PrintRep402").
void PrintRep402();
