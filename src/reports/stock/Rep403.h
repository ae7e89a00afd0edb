#pragma once
// The item master: each item once per unit with its cost and price, group, vendor and
// country of origin, by item, group, vendor, country and flags, in one of four orders,
// printed from template "403" (dataset "dbx"). Shown as a window of its own.
#include "reports/frame/ReportScreen.h"
#include "reports/frame/StockCriteria.h"

class TRep403 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep403_Items";
  TRep403();

  TItemsCriterion* Items = nullptr;
  TGroupsCriterion* Groups = nullptr;
  TPartyListCriterion* Vendors = nullptr;
  TCriterion* Countries = nullptr;
  TRadioCriterion* Sorting = nullptr;

 protected:
  std::string OrderBy() const override;
};

// The opener (the reports browser's "PrintRep403").
void PrintRep403();
