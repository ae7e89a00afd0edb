#pragma once
// Customers' list: the customers chosen by number, name, contact, phones and state, sorted
// by number or name, printed from template "428" (dataset "dbx").
#include "reports/frame/PartyListScreen.h"

class TRep428 : public TPartyListScreen {
 public:
  static constexpr const char* kScreenKey = "Rep428_CustomersList";
  TRep428();
};

// The opener (the reports browser's "PrintRep428").
void PrintRep428();
