#pragma once
// The account statement of one vendor or one customer over a period: the balance brought
// forward, then every invoice, return and financial voucher of the period in the order they
// were made (StatementLineBefore) with the balance after each line, and the closing balance.
// The twins (TRep423, TRep430) state only their names; the lines are built here, in code,
// and handed to the template as the rows "db1" with the opening and closing balances as
// variables.
#include <string>
#include <vector>

#include "platform/db/Money.h"
#include "platform/report/MemoryRowSource.h"
#include "reports/frame/ReportScreen.h"

// One line of a statement. At most one of ED and EC is non-zero.
struct TStatementLine {
  int Trans_date = 0;
  std::string Trans_type;  // the document's or voucher's type, in the session's language
  int Trans_id = 0;
  std::string Pay_mode;    // vouchers: cash, cheque, card
  Currency Debits, Credits;
  Currency Net_cost;       // invoices: their net; vouchers: 0
  Currency ED, EC;         // the balance after the line, netted to one side
  std::string Pay_Method;  // invoices: credit or cash
  bool Voucher = false;
  bool Return = false;     // a purchase or sales return
};

// The order of a statement's lines: by date, and within one day the invoices, then the
// returns, then the vouchers, each kind by its number. Nothing records the hour a document
// was made; a kind's numbers follow the order of its making, a return is always made after
// the invoice it returns and a voucher after the invoice it settles, so a day's balance
// never passes through a figure its account never held (a return taken off before its own
// invoice was put on).
bool StatementLineBefore(const TStatementLine& a, const TStatementLine& b);

struct TStatementDecl {
  TPartyKind Kind = TPartyKind::Vendor;
  std::string FormName, ScreenKey, Template;
  ui::BiStr Title;
  std::string Id, Code, Name, Button;   // the party's components
};

class TStatementScreen : public TReportScreen {
 public:
  explicit TStatementScreen(TStatementDecl decl);

  const std::vector<TStatementLine>& Lines() const { return lines_; }
  // The balance brought forward, split by side (at most one is non-zero).
  Currency StartDebits() const { return startDebits_; }
  Currency StartCredits() const { return startCredits_; }
  // The closing balance: the last line's, or the opening one when the period is empty.
  Currency FDebits() const { return lines_.empty() ? startDebits_ : lines_.back().ED; }
  Currency FCredits() const { return lines_.empty() ? startCredits_ : lines_.back().EC; }
  // The two statements of the last run (invoices, vouchers).
  const db::Statement& InvoiceStatement() const { return invoices_; }
  const db::Statement& VoucherStatement() const { return vouchers_; }

  TPartyCriterion* Party = nullptr;
  TDateRangeCriterion* Dates = nullptr;

 protected:
  void OpenData(const BoundCriteria& where) override;
  void PrepareReport(report::Report& Report) override;

 private:
  void readLines();
  void runningBalance();

  TStatementDecl decl_;
  std::vector<TStatementLine> lines_;
  Currency startDebits_, startCredits_;
  db::Statement invoices_, vouchers_;
  report::MemoryRowSource rows_;
};
