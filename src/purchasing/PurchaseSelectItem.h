#pragma once
// The line picker of a purchase return: the lines of one purchase invoice that still have
// quantity to return, in the line's own unit, with that quantity's value at the line's
// cost, names in the session's language. The answer is the chosen line's Row_id.
#include <string>

#include "frame/dialogs/InvoicePickers.h"

class TPurchaseSelectItem : public TRowPicker {
 public:
  TPurchaseSelectItem();
  int Trans_id = 0;
  int Store_id = 0;
  int SelRow_id = 0;  // the chosen line (0: none)
  void ShowExtraControls(bool show);

 private:
  void takeResult() override;
};

// Fills the session's picker with the returnable lines of purchase invoice Trans_id of
// store Store_id and shows it modally. An empty list says "No records." and the callback
// is not called. The callback hears the picker and the modal result (1 OK, 2 Cancel) only
// while the user who asked is still logged in.
void ShowPurchaseSelectItem(TPickerCallback<TPurchaseSelectItem> Callback, int Store_id, int Trans_id,
                            bool ShowQtyPrice);
