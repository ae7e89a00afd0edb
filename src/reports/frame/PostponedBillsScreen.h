#pragma once
// The postponed bills of one side (sales or purchases) still open: marked postponed, not
// deleted, of payment method 1 and paid less than their net amount, by store, numbers and
// period. The sales and the purchases report differ only in their setup and types.
#include "reports/frame/ReportScreen.h"

class TPostponedBillsScreen : public TReportScreen {
 public:
  // Types: "7,11" (sales) or "5,10" (purchases).
  TPostponedBillsScreen(TReportSetup setup, const std::string& Types);

  TStoreCriterion* Stores = nullptr;
  TNumbersCriterion* Numbers = nullptr;
  TDateRangeCriterion* Dates = nullptr;
};
