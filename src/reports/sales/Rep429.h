#pragma once
// Sales offers: the price offers of one store with their customers and sales
// representatives, by number, period, customer, representative and status, printed from
// template "429" (dataset "dbx").
#include "reports/frame/ReportScreen.h"

namespace ui {
class ComboBox;
}

class TRep429 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep429_SalesOffers";
  TRep429();

  TStoreCriterion* Stores = nullptr;
  TNumbersCriterion* Numbers = nullptr;
  TDateRangeCriterion* Dates = nullptr;
  TPartyCriterion* Customer = nullptr;
  TStatusCriterion* Status = nullptr;
  // The sales representatives, "<number>: <name>", none chosen at first.
  ui::ComboBox* Commid = nullptr;
};

// The opener (the reports browser's "PrintRep429").
void PrintRep429();
