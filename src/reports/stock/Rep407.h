#pragma once
// The monthly item ledger of a store for one month or a period of months that may cross
// years, for chosen items, groups and vendors, in a chosen unit of one item, grouped by item
// group ("407-2") or not ("407-1"); rows "dbx".
#include <string>

#include "reports/frame/ReportScreen.h"
#include "reports/frame/StockCriteria.h"

namespace db {
class Connection;
}
namespace ui {
class ComboBox;
class Edit;
}  // namespace ui

class TRep407_ : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep407_ItemsLedger";
  TRep407_();

  TStoreCriterion* Store = nullptr;
  TItemsCriterion* Items = nullptr;
  TItemUnitCriterion* Unit = nullptr;
  TGroupsCriterion* Groups = nullptr;
  TPartyListCriterion* Vendors = nullptr;
  ui::ComboBox *F6 = nullptr, *F8 = nullptr;  // from and to month
  ui::Edit *F7 = nullptr, *F9 = nullptr;      // from and to year
  ui::CheckBox* C5 = nullptr;

 protected:
  void OpenData(const BoundCriteria& where) override;
  std::string TemplateName() const override;
  void PrepareReport(report::Report& Report) override;
};

// For as long as it lives, inside the unit of work that reads the ledger, PostgreSQL plans
// without bitmap scans (why: Rep407.cpp); then the setting is as it was. Nothing on SQLite.
class TLedgerReadPlan {
 public:
  explicit TLedgerReadPlan(db::Connection* c);
  ~TLedgerReadPlan();
  TLedgerReadPlan(const TLedgerReadPlan&) = delete;
  TLedgerReadPlan& operator=(const TLedgerReadPlan&) = delete;

 private:
  db::Connection* c_ = nullptr;
  std::string was_;
};

// The opener (the reports browser's "PrintRep407").
void PrintRep407();
