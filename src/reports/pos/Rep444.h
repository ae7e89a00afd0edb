#pragma once
// The shift report: for the point-of-sale invoices or returns of a period, per terminal, the
// net total ("dbx") and, in detail, the lines sold ("dby"); templates "444-1" and "444-2".
#include "reports/frame/ReportScreen.h"
#include "reports/frame/StockCriteria.h"

class TRep444 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep444_POS_shift";
  TRep444();

  TNumbersCriterion* Cashiers = nullptr;
  TDateRangeCriterion* Dates = nullptr;
  TRadioCriterion* Kind = nullptr;
  ui::CheckBox* cDetailed = nullptr;
  // The lines' statement of the last run (the totals' is LastStatement()).
  const db::Statement& LinesStatement() const { return lines_; }

 protected:
  void OpenData(const BoundCriteria& where) override;
  std::string TemplateName() const override;

 private:
  db::Statement lines_;
};

// The opener (the reports browser's "PrintRep444").
void PrintRep444();
