#pragma once
// The master list of vendors or of customers: chosen numbers, name, contact, phones, fax,
// mobile and active state, sorted by number or by name.
#include "reports/frame/ReportScreen.h"

namespace ui {
class ComboBox;
}

struct TPartyListSetup {
  TPartyKind Kind = TPartyKind::Vendor;
  // Columns: "Vendor_id", "Vendor_name".
  std::string IdColumn, NameColumn;
  int NumberMessage = 21;           // ticked and nothing chosen
  ui::BiStr NumberCaption, NameCaption;
  std::string Code, Button;         // "VendorCode", "btnPickVendor"
  bool EmptyCodeForgets = true;
  // Messages 4, 5 (the sort entries) and 68 (the name), which name the party.
  MsgHolderItemRec ByNumber, ByName, NameMissing;
};

class TPartyListScreen : public TReportScreen {
 public:
  TPartyListScreen(TReportSetup setup, TPartyListSetup list);

  TPartyListCriterion* Numbers = nullptr;
  TStatusCriterion* Status = nullptr;
  ui::ComboBox* Sorting = nullptr;

 protected:
  std::string OrderBy() const override;

 private:
  TPartyListSetup list_;
};
