#pragma once
// The purchase invoices still to be paid, of every store, filtered by vendor and date:
// - unpaid invoices (types 5 and 10, neither deleted nor postponed): Pay opens the vendor
//   outlay voucher for the invoice's due;
// - postponed invoices paid in cash: OK asks, then releases the invoice (a type-10
//   purchase is credited to the vendor, brought into stock and becomes type 5 under the
//   same number; a type-5 one, credited when saved, only loses its mark) and opens the
//   outlay voucher for its due.
// Both show an invoice's lines (Space or the lines button). The lists are read when the
// screen opens.
#include "purchasing/PurchaseOfferSearches.h"

class TPurchaseDueList : public TVendorDateList {
 public:
  void BrowseLines();

 protected:
  TPurchaseDueList(const std::string& name, ui::BiStr caption, const char* sql);
  void applyFilter() override;
  int intOf(const char* field) const;
};

class TNotPaiedPurchaseForm : public TPurchaseDueList {
 public:
  TNotPaiedPurchaseForm();
  // Pay: the vendor outlay voucher for the current invoice and its due.
  void Pay();
};

class TPostPonedPurchaseForm : public TPurchaseDueList {
 public:
  TPostPonedPurchaseForm();
  // OK, Enter, a double click: the question, then Release of the current invoice.
  void Ok();
  // Ends the postponement of invoice (Trans_type, Trans_id) of Store_id as one unit of
  // work; true when done.
  bool Release(int Trans_type, int Trans_id, int Store_id);
};

void ShowNotPaiedPurchaseForm();
void ShowPostPonedPurchaseForm();
// The actions "SelectNotPaiedPurchaseInvoice", "SelectPostponedPurchaseInvoice" and keys.
void RegisterPurchaseDueLists();
