#pragma once
// Stock transfers out of a store in four forms: item totals ("472_3", rows "dbxTotal"), item
// details ("472_1", rows "dbx"), totals per transfer voucher ("472_4") and a summary
// ("472_5"), both on rows "dbx3".
#include <string>

#include "reports/frame/ReportScreen.h"
#include "reports/frame/StockCriteria.h"

class TRep472 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep472_ItemsTransfer";
  TRep472();

  // The dataset the last run printed from ("dbxTotal", "dbx" or "dbx3").
  const std::string& DatasetUsed() const { return dataset_; }

  TStoreCriterion* FromStore = nullptr;
  TStoreCriterion* ToStore = nullptr;
  TItemsCriterion* Items = nullptr;
  TGroupsCriterion* Groups = nullptr;
  TDateRangeCriterion* Dates = nullptr;
  TRadioCriterion* Arrange = nullptr;
  TRadioCriterion* Form = nullptr;
  ui::CheckBox* cbShowOnlyExpired = nullptr;

 protected:
  // The rows of the chosen form with their figures at price from one statement and at cost
  // worked line by line, each line as its batch's stock is valued (LineValue.h).
  void OpenData(const BoundCriteria& where) override;
  std::string TemplateName() const override;

 private:
  std::string dataset_;
};

// The opener (the reports browser's "PrintRep472").
void PrintRep472();
