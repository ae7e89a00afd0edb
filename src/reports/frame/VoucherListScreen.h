#pragma once
// The financial vouchers of the vendors or of the customers (TRep426, TRep434) by period,
// settled invoices, voucher numbers, party, status, voucher type and pay mode. A twin states
// its names; the criteria are here.
#include <string>

#include "reports/frame/ReportScreen.h"

struct TVoucherListDecl {
  TPartyKind Kind = TPartyKind::Vendor;
  std::string FormName, ScreenKey, Template;
  ui::BiStr Title;
};

class TVoucherListScreen : public TReportScreen {
 public:
  explicit TVoucherListScreen(TVoucherListDecl decl);

  TDateRangeCriterion* Dates = nullptr;
  TNumbersCriterion* Invoices = nullptr;
  TNumbersCriterion* Numbers = nullptr;
  TPartyCriterion* Party = nullptr;
  TStatusCriterion* Status = nullptr;
  TLookupCriterion* VType = nullptr;
  TLookupCriterion* PayMode = nullptr;
};
