/*
 * Wraps the pickers of the master screens so that callers get one plain row type instead of each
 * form's members. Every function passes a callback that answers only on OK and only if onPick is
 * set; otherwise the caller hears nothing.
 */
#include "masters/Pickers.h"

#include "masters/AreaTree.h"
#include "masters/BankEdit.h"
#include "masters/CustPicker.h"
#include "masters/POSEdit.h"
#include "masters/StoreEdit.h"
#include "masters/VendorEdit.h"
#include "masters/frame/AskerGuard.h"
#include "platform/ui/MessageBox.h"

namespace masters {

void ShowCustomerPicker(TPickAnswer onPick, bool activeOnly) {
  SelectCust(
      [onPick](TUniFormSelectCust& p, int r) {
        if (r == ui::mrOk && onPick) onPick({p.SelCust_id, {}, p.SelCust_name, p.SelCust_nameE});
      },
      activeOnly);
}

void ShowAllCustomersPicker(TPickAnswer onPick) {
  // The form is obtained first and may be closed, in which case nothing is shown and onPick isn't
  // called.
  TUniFormSelectCust& p = GetSelectCustForm();
  if (p.closed()) return;
  // A pointer is captured because capturing p by value would copy the form itself.
  TUniFormSelectCust* picker = &p;
  p.ShowModal(ForAsker(std::function<void(int)>([picker, onPick](int r) {
    if (r == ui::mrOk && onPick) onPick({picker->SelCust_id, {}, picker->SelCust_name, picker->SelCust_nameE});
  })));
}

void ShowVendorPicker(TPickAnswer onPick, bool onlyActive) {
  ShowSelectVendor(
      [onPick](TUniFormSelectVendor& p, int r) {
        // Vendors are the one kind here that fills in the code.
        if (r == ui::mrOk && onPick) onPick({p.SelVendor_id, p.SelVendor_Code, p.SelVendor_name, p.SelVendor_nameE});
      },
      onlyActive);
}

void ShowBankPicker(TPickAnswer onPick, bool activeOnly) {
  ShowSelectBank(
      [onPick](TUniFormSelectBank& p, int r) {
        if (r == ui::mrOk && onPick) onPick({p.SelBank_id, {}, p.SelBank_name, p.SelBank_nameE});
      },
      activeOnly);
}

void ShowStoresPicker(TPickAnswer onPick) {
  ShowStorePicker(
      [onPick](TStorePicker& p, int r) {
        if (r == ui::mrOk && onPick) onPick({p.SelStore_id, {}, p.SelStore_name, p.SelStore_nameE});
      },
      "");
}

void ShowPOSPicker(TPickAnswer onPick) {
  ShowSelectPOS([onPick](TUniFormSelectPOS& p, int r) {
    // A terminal has a single name, so it is given as both the Arabic and the other name.
    if (r == ui::mrOk && onPick) onPick({p.SelPOS_id, {}, p.SelPOS_name, p.SelPOS_name});
  });
}

void ShowAreaPicker(TPickAnswer onPick) {
  SelectArea(
      [onPick](TUniFormSelectArea& p, int r) {
        // OK alone isn't enough: a zone numbered below 1 gives no answer either.
        if (r != ui::mrOk || p.SelArea_id < 1 || !onPick) return;
        const std::string name = p.SelectedName();
        onPick({p.SelArea_id, {}, name, name});
      },
      1);
}

}  // namespace masters
