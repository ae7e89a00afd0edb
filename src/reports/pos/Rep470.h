#pragma once
// The cash book of the terminals' cash boxes: the undeleted takings, refunds, deposits and
// draws of a period by terminal and pay mode, with the box total (TotalAmount); template
// "470", or "470_1" on roll paper for the terminal's end of day. Rows "dbx".
#include <string>

#include "platform/db/Money.h"
#include "reports/frame/ReportScreen.h"

class TRep470 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep470_POS_CashBook";
  TRep470();

  // What the box holds from the vouchers of the period (From and To yyyymmdd, 0 for every
  // date): cash in less cash out, plus the cards and cheques still in the box; deleted
  // vouchers count nothing. SessionPOS: the session's terminal, else the terminals ticked.
  Currency CalcTotalAmount(int From, int To, bool SessionPOS) const;
  // The session's terminal's vouchers of a period, printed without the screen (on roll
  // paper when the end-of-day report goes to the receipt printer).
  void PrintTerminalBook(int From, int To);

  TNumbersCriterion* Cashiers = nullptr;
  TDateRangeCriterion* Dates = nullptr;

 protected:
  void OpenData(const BoundCriteria& where) override;
  void PrepareReport(report::Report& Report) override;
  std::string TemplateName() const override;

 private:
  // Set while a terminal's book is printed without the screen.
  bool terminal_ = false;
  int from_ = 0, to_ = 0;
  bool roll_ = false;
};

// Today's cash book of the session's terminal (the reports browser's "PrintRep470"; needs
// the Open right).
void PrintTodayPOSCashBook();
// The cash book of the session's terminal for a period (the cash box's check-out; no right
// asked). Dates as yyyymmdd texts.
void PrintPOSBoxCashBook(const std::string& FromDate, const std::string& ToDate);
// The screen itself.
void ShowRep470();
