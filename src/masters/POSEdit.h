#pragma once
// Point-of-sale terminals: the terminals screen (numbered and named; a terminal that no
// till invoice, voucher, ledger or user's setting names is deleted after a question) and the terminal picker the options screen chooses the installation's
// terminal from (terminals without a serial).
#include <functional>
#include <string>

#include "masters/frame/MasterPicker.h"
#include "masters/frame/RecordEditor.h"

class TPOSEdit : public masters::TRecordEditor {
 public:
  TPOSEdit();

 protected:
  void SaveRules() override;
  void NewRowDefaults() override;
};

class TUniFormSelectPOS : public masters::TMasterPicker {
 public:
  TUniFormSelectPOS();
  int SelPOS_id = 0;
  std::string SelPOS_name;

 protected:
  void TakeResult() override;
};

// Shows the terminal picker modally unless it is open already.
void ShowSelectPOS(std::function<void(TUniFormSelectPOS&, int)> onResult);

// "POSEdit" and the screen key "POS_Edit".
void RegisterPOSEdit();
