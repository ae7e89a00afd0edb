#pragma once
// The country picker: the countries of origin, keyed by their dialling code, with Find (by
// the beginning of the Arabic name) and Sort (by code or by name).
#include <functional>
#include <string>

#include "masters/frame/MasterPicker.h"

class TUniFormSelectCountry : public masters::TMasterPicker {
 public:
  TUniFormSelectCountry();
  int SelCountry_id = 0;
  std::string SelName_a, SelName_e;

 protected:
  void TakeResult() override;
};

// Shows the session's country picker modally; onResult receives it and the modal result
// (1 OK, 2 Cancel). An empty list shows "No records." and calls nothing back.
void ShowSelectCountry(std::function<void(TUniFormSelectCountry&, int)> onResult);
