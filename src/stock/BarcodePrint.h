#pragma once
// Label printing: a working list of items with a number of copies and a price, typed, or
// filled from a receiving voucher (the unit's sales price) or a purchase invoice (the
// line's price). "Print" gives every line of a known item and a price above 0 its own
// PDF of the label template, one label page per copy. The list lives with the screen.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
}

// "Add inv.": picks a purchase invoice and answers its number (not at all on Cancel).
// Installed at start-up by the purchasing screens; without one the button does nothing.
using TPurchaseInvoicePicker = std::function<void(std::function<void(int Trans_id)> OnPicked)>;
void SetLabelInvoicePicker(TPurchaseInvoicePicker Picker);

class TBarCodePrint : public ui::Form {
 public:
  TBarCodePrint();
  ~TBarCodePrint() override;
  db::Dataset& List() const { return *db2_; }
  // The lines of a receiving voucher (type 1) or a purchase invoice (type 5).
  void FillFromDocument(int Trans_id, int Trans_type);
  void ChooseInv();
  // Every line of a known item whose price, rounded to a whole number, is above 0: its
  // label PDF. A line in edit gives message 5. Answers the number of PDFs shown.
  int PrintLabels();
  void Clear();

 private:
  std::unique_ptr<db::Dataset> db2_, items_;
  ui::DBGrid* G_ = nullptr;
};

// The action "PrintBarCode" and PrintVoucherBarcodes (Trans_id, Trans_type): the label
// screen, brought to the front when open (nothing is added then), else opened with the
// document's lines. Also registers "BarcodeSetupOptions" and the screen keys.
void RegisterBarcodeScreens();
