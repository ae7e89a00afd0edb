#pragma once
// The main cash box's reports on the financial vouchers:
// - TRep435, the cash book: the undeleted cash vouchers that move the box, by date;
// - TRep436, the financial transactions by customer or vendor, settled invoices, numbers,
//   period, status, type and pay mode;
// - TRep454, one user's or every user's undeleted vouchers of a day or a period.
// All print rows "dbx" (templates "435", "436", "454").
#include "reports/frame/ReportScreen.h"

namespace ui {
class ComboBox;
class Panel;
}  // namespace ui

class TRep435 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep435_CashBook";
  TRep435();
  TDateRangeCriterion* Dates = nullptr;
};

class TRep436 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep436_FinancialTrans";
  TRep436();

  TPartyCriterion* Customer = nullptr;
  TPartyCriterion* Vendor = nullptr;
  TNumbersCriterion* Sales = nullptr;
  TNumbersCriterion* Purchases = nullptr;
  TNumbersCriterion* Numbers = nullptr;
  TDateRangeCriterion* Dates = nullptr;
  TStatusCriterion* Status = nullptr;
  TLookupCriterion* PayMode = nullptr;
  TLookupCriterion* VType = nullptr;

 protected:
  BoundCriteria BuildCriteria() const override;
};

class TRep454 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "User_Daily_Rep";
  TRep454();
  TDateRangeCriterion* Dates = nullptr;
  ui::CheckBox* cbSpecificUser = nullptr;
  ui::ComboBox* UserIdlist = nullptr;
};

// The openers (the reports browser's "PrintRep435", "PrintRep436", "PrintRep454").
void PrintRep435();
void PrintRep436();
void PrintRep454();
