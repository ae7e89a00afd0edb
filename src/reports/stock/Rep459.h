#pragma once
// The batches of a store that still hold stock and expire by a date (and, when given, from a
// date on), by vendor, each with what a base unit of it cost, printed from template "459"
// (dataset "dsExpired").
#include "reports/frame/ReportScreen.h"
#include "reports/frame/StockCriteria.h"

namespace ui {
class Edit;
}

class TRep459 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep459_ExpiredItems";
  TRep459();

  TStoreCriterion* Store = nullptr;
  TItemsCriterion* Items = nullptr;
  TGroupsCriterion* Groups = nullptr;
  TPartyListCriterion* Vendors = nullptr;
  ui::Edit* txtDateFrom = nullptr;
  ui::Edit* DateRange = nullptr;

 protected:
  void OpenData(const BoundCriteria& where) override;
};

// The opener (the reports browser's "PrintRep459").
void PrintRep459();
