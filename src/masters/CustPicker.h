#pragma once
// The customer picker: sales documents, vouchers, searches and reports take a customer
// from it. Enter picks the row and Escape cancels; Add opens the customer screen.
#include <functional>
#include <string>

#include "masters/frame/MasterPicker.h"

class TUniFormSelectCust : public masters::TMasterPicker {
 public:
  TUniFormSelectCust();
  int SelCust_id = 0;
  std::string SelCust_name, SelCust_nameE;

 protected:
  void TakeResult() override;
};

// The picker for active customers only (or all), shown modally; onResult receives it and
// the modal result (1 OK, 2 Cancel).
void SelectCust(std::function<void(TUniFormSelectCust&, int)> onResult, bool activeOnly);
// The session's instance (its list holds every customer); the caller shows it itself.
TUniFormSelectCust& GetSelectCustForm();
