#pragma once
// Banks: the bank screen (a typed code is kept; a code left blank or "0" becomes the
// bank's id) and the bank picker the voucher screens choose from.
#include <functional>
#include <string>

#include "masters/PartyEditor.h"
#include "masters/frame/MasterPicker.h"

class TBankEdit : public TPartyEditor {
 public:
  TBankEdit();

 protected:
  void SaveRules() override;
};

class TUniFormSelectBank : public masters::TMasterPicker {
 public:
  TUniFormSelectBank();
  int SelBank_id = 0;
  std::string SelBank_name, SelBank_nameE;

 protected:
  void TakeResult() override;
};

// The picker for active banks only (or all), shown modally; onResult receives it and the
// modal result (1 OK, 2 Cancel).
void ShowSelectBank(std::function<void(TUniFormSelectBank&, int)> onResult, bool activeOnly);

// "BankEdit" and the screen key "Bank_Edit".
void RegisterBankEdit();
