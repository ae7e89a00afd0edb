#pragma once
// One item's movements in one store over a period: the store's own lines, the transfers
// into it and the point-of-sale lines, from the quantity the store held before the period,
// with the balance after each line; template "408-1" (rows "dbx"). A kit's lines count on
// its parts, as their stock does; a kit's own report lists its lines with no balance.
#include <memory>
#include <string>

#include "platform/db/Money.h"
#include "platform/report/MemoryRowSource.h"
#include "reports/frame/ReportScreen.h"
#include "reports/frame/StockCriteria.h"

class TRep408_ : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep408_ItemTrans";
  TRep408_();

  // The opening quantity of the last run and its rows with their running "Balance".
  Currency QtyStart() const { return qtyStart_; }
  const report::MemoryRowSource* Rows() const { return rows_.get(); }
  // The last run's item is a kit: its lines move its parts, its own balance stays 0.
  bool IsKit() const { return isKit_; }

  TStoreCriterion* Store = nullptr;
  TItemsCriterion* Item = nullptr;
  TDateRangeCriterion* Dates = nullptr;

 protected:
  void OpenData(const BoundCriteria& where) override;
  void PrepareReport(report::Report& Report) override;

 private:
  Currency qtyStart_;
  bool isKit_ = false;
  std::unique_ptr<report::MemoryRowSource> rows_;
};

// The opener (the reports browser's "PrintRep408").
void PrintRep408();
