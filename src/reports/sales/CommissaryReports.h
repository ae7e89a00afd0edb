#pragma once
// A sales representative's collections (TRep446: the vouchers collected, deleted ones
// marked) and sales (TRep457: undeleted sales invoices that are not postponed), over a period
// or all dates; templates "446" and "457", rows "dbx".
#include "reports/frame/ReportScreen.h"

class TRep446 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep446_CommCollections";
  TRep446();
  TLookupCriterion* Commissary = nullptr;
  TDateRangeCriterion* Dates = nullptr;
};

class TRep457 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep457_Comm_Sales";
  TRep457();
  TLookupCriterion* Commissary = nullptr;
  TDateRangeCriterion* Dates = nullptr;
};

// The openers (the reports browser's "PrintRep446" and "PrintRep457").
void PrintRep446();
void PrintRep457();
