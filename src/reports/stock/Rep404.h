#pragma once
// Additions and outlays and transfers: the stock vouchers of chosen stores with the cost
// and sale values of their lines, what came in and what went out apart, by type, period
// and status, printed from template "404_" (dataset "dbx"). A voucher without lines has no
// values and is not listed.
#include "reports/frame/ReportScreen.h"

class TRep404_ : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep404_Additions_Outlay";
  TRep404_();

  TStoreCriterion* Stores = nullptr;
  TDateRangeCriterion* Dates = nullptr;
  TChoiceCriterion* Types = nullptr;
  TStatusCriterion* Status = nullptr;
};

// The opener (the reports browser's "PrintRep404").
void PrintRep404();
