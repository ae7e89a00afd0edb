#pragma once
// The purchase-invoice picker: purchase invoices (type 5) with what is still due on each
// (Net_cost - Amount). The vendor vouchers restrict it to one vendor ("Vendor_id=7"): then
// every invoice of that vendor shows, postponed, cancelled and paid ones included; without
// criteria it lists every invoice that is not postponed, by number.
#include <string>

#include "frame/dialogs/InvoicePickers.h"

class TUniFormVendorInvoice : public TRowPicker {
 public:
  TUniFormVendorInvoice();
  // The condition clause appended to the statement (" where ...").
  std::string Criteria;
  // The chosen invoice's number (0 on an empty list).
  int SelTrans_id = 0;

  // Criteria is program text naming a column and a number, never typed by a user.
  void SetCriteria(const std::string& Criteria);
  void LoadList();

 private:
  void takeResult() override;
};

// Prepares the session's picker with the criteria, loads it and shows it modally. The
// callback hears the picker and the modal result (1 OK, 2 Cancel), only while the user who
// asked is still logged in, and reads SelTrans_id.
void ShowSelectVendorInvoice(TPickerCallback<TUniFormVendorInvoice> OnResult, const std::string& Criteria);
