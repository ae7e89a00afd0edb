#pragma once
// The master-data pickers for screens of other parts (vouchers, documents, reports), with
// a plain answer: the chosen row, only when one was chosen (OK), never on Cancel or when
// the list was empty.
#include <functional>
#include <string>

namespace masters {

struct TPickedRow {
  int id = 0;
  std::string code;  // "" where the table has none
  std::string name;  // Arabic
  std::string nameE;
};
using TPickAnswer = std::function<void(const TPickedRow&)>;

// Customers: active only, or all.
void ShowCustomerPicker(TPickAnswer onPick, bool activeOnly);
// Every customer, active or not (the sales invoice, the postponed invoices, reports).
void ShowAllCustomersPicker(TPickAnswer onPick);
void ShowVendorPicker(TPickAnswer onPick, bool onlyActive);
void ShowBankPicker(TPickAnswer onPick, bool activeOnly);
// Every store (the allowed-stores condition of the login is the store picker's own).
void ShowStoresPicker(TPickAnswer onPick);
void ShowPOSPicker(TPickAnswer onPick);
// A zone (1 or more) from the zones tree; its name in both places.
void ShowAreaPicker(TPickAnswer onPick);

}  // namespace masters
