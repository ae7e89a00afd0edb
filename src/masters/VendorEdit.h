#pragma once
// Vendors: the vendor screen (the general vendor 0 can be neither edited nor deleted; a
// delete takes the vendor's ledger rows and its items' links with it), the vendor picker
// documents, vouchers and reports choose from, and the vendor details print.
#include <string>

#include "masters/PartyEditor.h"
#include "masters/frame/MasterPicker.h"

class TVendorEdit : public TPartyEditor {
 public:
  TVendorEdit();

 protected:
  void SaveRules() override;
};

class TUniFormSelectVendor : public masters::TMasterPicker {
 public:
  TUniFormSelectVendor();
  int SelVendor_id = 0;
  std::string SelVendor_Code, SelVendor_name, SelVendor_nameE;
  // Places the picker over the main form: centred across, a third down, at least 92.
  void PlaceOverMainForm();

 protected:
  void TakeResult() override;
};

// The picker for active vendors only (or all), shown modally; onResult receives it and the
// modal result (1 OK, 2 Cancel).
void ShowSelectVendor(std::function<void(TUniFormSelectVendor&, int)> onResult, bool onlyActive);
// The session's instance (its list holds every vendor); the caller shows it itself.
TUniFormSelectVendor& SelectVendorForm();

// "VendorEdit", the screen key "Vendor_Edit", the print "PrintVendorDetails" and its key.
void RegisterVendorEdit();
