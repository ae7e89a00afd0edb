#pragma once
// The cart page: one panel per cart line (picture, name, unit list, price with tax,
// quantity list, short description, "Remove"), the total, and "Make Order". The lines are
// built from the session's cart when the page opens; a removal opens the page afresh,
// unit and quantity changes edit the line and its controls in place.
#include <string>

#include "platform/db/Money.h"
#include "platform/ui/Form.h"

struct TCart;
namespace ui {
class Label;
class ComboBox;
class Panel;
}  // namespace ui

class TCartForm : public ui::Form {
 public:
  TCartForm();

  ui::Label* lblMainNetCost = nullptr;  // the total
  ui::Label* Notes = nullptr;           // the title
  Currency Total;

  void UpdateTotal();
  void UnitChange(ui::ComboBox& combo);
  void QtyChange(ui::ComboBox& combo);
  void RemoveItemClick(const std::string& key);
  void btnCartClick();

 private:
  void buildCart();
  void buildLine(ui::Panel& scroll, const TCart& line, std::size_t index);
  bool loading_ = false;
};

// The whole units of a line the store holds, capped at 5000: the line's quantity list is
// "0" and 1 to that number.
int AvailableUnits(Currency baseStock, Currency unitQty);

// Opens the cart page (action "CartListInvoice").
void ShowCartForm();
