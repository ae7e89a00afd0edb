#pragma once
// Purchase orders: the purchase orders of chosen stores with their vendors, by number,
// period, vendor and status, printed from template "419" (dataset "dbx").
#include "reports/frame/ReportScreen.h"

class TRep419 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep419_PurchaseOrders";
  TRep419();

  TStoreCriterion* Stores = nullptr;
  TNumbersCriterion* Numbers = nullptr;
  TDateRangeCriterion* Dates = nullptr;
  TPartyCriterion* Vendor = nullptr;
  TStatusCriterion* Status = nullptr;
};

// The opener (the reports browser's "PrintRep419").
void PrintRep419();
