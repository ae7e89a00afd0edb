#pragma once
// Additions and outlays and transfers: the stock vouchers of chosen stores with the cost
// and sale values of their lines, what came in and what went out apart, by type, period
// and status, printed from template "404_" (dataset "dbx"). A voucher without lines has no
// values and is not listed.
#include "platform/db/Money.h"
#include "reports/frame/ReportScreen.h"

class TRep404_ : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep404_Additions_Outlay";
  TRep404_();

  TStoreCriterion* Stores = nullptr;
  TDateRangeCriterion* Dates = nullptr;
  TChoiceCriterion* Types = nullptr;
  TStatusCriterion* Status = nullptr;

 protected:
  // The vouchers with their values at price from one statement and at cost worked line by
  // line, each line as its batch's stock is valued (LineValue.h).
  void OpenData(const BoundCriteria& where) override;

 private:
  struct TAtCost {
    Currency In, Out;
  };
};

// The opener (the reports browser's "PrintRep404").
void PrintRep404();
