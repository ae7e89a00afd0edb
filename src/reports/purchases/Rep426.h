#pragma once
// The vendors' financial vouchers, printed from template "426" (dataset "dbx").
#include "reports/frame/VoucherListScreen.h"

class TRep426 : public TVoucherListScreen {
 public:
  static constexpr const char* kScreenKey = "Rep426_VendorsVouchers";
  TRep426();
};

// The opener (the reports browser's "PrintRep426").
void PrintRep426();
