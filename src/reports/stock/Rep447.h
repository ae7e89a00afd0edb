#pragma once
// The bonus quantities of purchases, purchase returns, sales and sales returns over a
// period, optionally for one item in a chosen unit; templates "447" and "447-1" (details),
// rows "dbx".
#include "reports/frame/ReportScreen.h"
#include "reports/frame/StockCriteria.h"

namespace ui {
class ComboBox;
}

class TRep447 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep447_BonusItems";
  TRep447();

  TStoreCriterion* Store = nullptr;
  TItemsCriterion* Item = nullptr;
  TItemUnitCriterion* Unit = nullptr;
  TDateRangeCriterion* Dates = nullptr;
  ui::ComboBox* F8 = nullptr;
  ui::CheckBox* C3 = nullptr;

 protected:
  void OpenData(const BoundCriteria& where) override;
  void PrepareReport(report::Report& Report) override;
  std::string TemplateName() const override;
};

// The opener (the reports browser's "PrintRep447").
void PrintRep447();
