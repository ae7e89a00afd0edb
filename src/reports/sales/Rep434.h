#pragma once
// The customers' financial vouchers, printed from template "434" (dataset "dbx").
#include "reports/frame/VoucherListScreen.h"

class TRep434 : public TVoucherListScreen {
 public:
  static constexpr const char* kScreenKey = "Rep434_CustomersVouchers";
  TRep434();
};

// The opener (the reports browser's "PrintRep434").
void PrintRep434();
