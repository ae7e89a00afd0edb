#pragma once
// The vendor bill search: the vendor documents of the current store (those that name a
// vendor, the general vendor 0 included; never a sale or a sales return), found by vendor,
// date and the vendor's own invoice number; their lines can be browsed, and the number of
// the one confirmed with Ok is handed back. Until a vendor, a date or a vendor invoice
// number is given the list is empty and reads nothing. Each change of the criteria reads
// the documents they name, by an index, never the store's whole history. A date picked in
// the calendar's Hijri mode is compared as the Gregorian day it is.
#include <functional>
#include <memory>
#include <string>

#include "foundation/library/MsgHolder.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
class Edit;
}  // namespace ui

class TSelectVendorInvoice : public ui::Form {
 public:
  TSelectVendorInvoice();
  ~TSelectVendorInvoice() override;
  Tx60MsgHolder Fx;
  Tx60MsgHolder Msg1;

  // The number of the row confirmed with Ok (0 on an empty list).
  int SelTrans_id = 0;
  // The search date (Gregorian yyyymmdd, 0 = none) and the vendor number (-1 = none).
  int SearchDate() const { return searchDate_; }
  int VendorNo() const;
  db::Dataset* List() const { return db_.get(); }

  // The criteria as the boxes hold them: vendor (looks its code and name up), date as
  // picked (a Hijri date is converted), the vendor's invoice number; each reads the list
  // again.
  void SetVendor(int Vendor_id);
  void SetSearchDate(int PickedDate);
  void SetVendorInvNo(const std::string& Digits);
  // The filter's text, as built from the boxes (for the screen's own display and tests).
  const std::string& FilterText() const { return filterText_; }

  void PickVendor();
  void BrowseLines();
  void Choose();

 private:
  void rebuildFilter();
  std::unique_ptr<db::Dataset> db_;
  ui::DBGrid* G_ = nullptr;
  ui::Edit* edVendor_id_ = nullptr;
  ui::Edit* edVendorCode_ = nullptr;
  ui::Edit* edVendorName_ = nullptr;
  ui::Edit* edDate_ = nullptr;
  ui::Edit* edVendorInvNo_ = nullptr;
  int searchDate_ = 0;
  std::string filterText_;
};

// The session's instance, created when absent.
TSelectVendorInvoice& SearchVendorInvoiceForm();
// Shows it modally; the callback hears the form and the modal result (1 Ok, 2 Cancel), only
// while the user who asked is still logged in, and reads SelTrans_id. Text is not used.
void ShowSearchVendorInvoice(std::function<void(TSelectVendorInvoice& Form, int ModalResult)> Callback,
                             const std::string& Text);

// The vendor picker the search opens on Space or "..." in its vendor box: it shows every
// vendor and calls back with the chosen vendor's number (not at all on Cancel). The
// vendors' screens install it when the program starts.
using TBillSearchVendorPicker = std::function<void(std::function<void(int Vendor_id)> OnPicked)>;
void SetBillSearchVendorPicker(TBillSearchVendorPicker Picker);
