#pragma once
// Vendors' list: the vendors chosen by number, name, contact, phones and state, sorted by
// number or name, printed from template "417" (dataset "dbx").
#include "reports/frame/PartyListScreen.h"

class TRep417 : public TPartyListScreen {
 public:
  static constexpr const char* kScreenKey = "Rep417_VendorsList";
  TRep417();
};

// The opener (the reports browser's "PrintRep417").
void PrintRep417();
