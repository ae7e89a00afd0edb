#pragma once
// The account positions of vendors and customers, twin screens each:
// - TAccountLedgerScreen (TRep424, TRep431): the monthly ledger of one year and month, every
//   account with history carried into that month as the ledger engine would open it, worked
//   out in the run's statement (the run reads, it writes no row);
// - TAccountBalanceScreen (TRep425, TRep433): the current balances, all, creditors or debtors.
// A twin states its names; the criteria, the refresh and the run are here.
#include <string>

#include "reports/frame/ReportScreen.h"

namespace ui {
class ComboBox;
class Edit;
}  // namespace ui

struct TAccountScreenDecl {
  TPartyKind Kind = TPartyKind::Vendor;
  std::string FormName, ScreenKey, Template;
  ui::BiStr Title;
  ui::BiStr PartyCaption;  // the party list's check box
  // The balance twins: the whole statement up to its conditions; the ledger twins: the
  // column list, Join holding what follows the ledger's month.
  std::string Select, OrderBy;
  std::string Join = "";
};

class TAccountLedgerScreen : public TReportScreen {
 public:
  explicit TAccountLedgerScreen(TAccountScreenDecl decl);

  TPartyListCriterion* Parties = nullptr;
  TStatusCriterion* Status = nullptr;
  ui::Edit* Year_id = nullptr;
  ui::ComboBox* Month_id = nullptr;

 protected:
  void OpenData(const BoundCriteria& where) override;

 private:
  TAccountScreenDecl decl_;
};

class TAccountBalanceScreen : public TReportScreen {
 public:
  explicit TAccountBalanceScreen(TAccountScreenDecl decl);

  TPartyListCriterion* Parties = nullptr;
  TStatusCriterion* Status = nullptr;
  ui::ComboBox* Balance = nullptr;
};
