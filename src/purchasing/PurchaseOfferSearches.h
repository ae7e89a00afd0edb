#pragma once
// Lists of purchasing documents narrowed by a vendor box (Space picks, Delete or Backspace
// clears) and a session date box (typed, or picked in the calendar with its "..." or
// Alt+Down; emptied to clear), each change filtering the open list: the two modal searches
// of the buying chain, open purchase price requests (the vendor offer imports one) and open
// vendor offers (an offer collection adds one), where OK, Enter or a double click hands
// back the current row's number (0 on an empty list); and the lists of purchase invoices
// still due (PurchaseDueLists.h).
#include <functional>
#include <string>

#include "frame/dialogs/InvoicePickers.h"

class TVendorDateList : public TRowPicker {
 public:
  int SelTrans_id = 0;
  // The chosen vendor (-1: none) and date (yyyymmdd, 0: none); each change refilters.
  int Vendor_id() const { return vendor_; }
  int Trans_date() const { return date_; }
  void SetVendor(int Vendor_id);
  void SetDate(int Trans_date);
  // Reopens the list unfiltered and clears both boxes.
  void OpenList();

 protected:
  TVendorDateList(const std::string& name, ui::BiStr caption);
  // Filters the open list by the two boxes.
  virtual void applyFilter() = 0;
  void filterBy(std::function<bool(db::Dataset&)> keep);
  void takeResult() override;

 private:
  ui::Edit* edtVendor_Code_ = nullptr;
  ui::Label* lblVendorName_ = nullptr;
  ui::Edit* edtTrans_date_ = nullptr;
  int vendor_ = -1;
  int date_ = 0;
};

// "Search purchase offer request": open price requests of every store. The vendor box
// narrows nothing (requests carry no vendor); the date does while no vendor other than
// the general one is chosen.
class TSearchPurchaseOffersRequest : public TVendorDateList {
 public:
  TSearchPurchaseOffersRequest();

 protected:
  void applyFilter() override;
};

// "Search purchase Offer": open offers of known vendors, narrowed by vendor and date.
class TSearchPurchaseOffers : public TVendorDateList {
 public:
  TSearchPurchaseOffers();

 protected:
  void applyFilter() override;
};

// Open the session's search modally; the callback hears it and the modal result (1 OK,
// 2 Cancel) while the user who asked is still logged in, and reads SelTrans_id.
void ShowSearchPurchaseOffersRequest(TPickerCallback<TSearchPurchaseOffersRequest> Callback);
void ShowSearchPurchaseOffers(TPickerCallback<TSearchPurchaseOffers> Callback);
