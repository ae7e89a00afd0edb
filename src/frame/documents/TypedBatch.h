#pragma once
// A batch number typed into a line's batch cell, on a line that takes its stock out of one
// of its item's batches (a sale, a booking, an outlay, a transfer, the till). The number
// names one of the item's batches in the document's store: the line takes that batch's
// expiry (and, where the screen's picker gives it, its price), exactly as choosing it in the
// batch picker does. A number the store holds no batch of for the item is refused naming
// it, the typing kept in its cell; so is a number that several batches of the item share
// (one batch number with two expiry dates), asking for the picker, unless the line's
// expiry already names one of them. A picker's choice and a batch code are not typed and
// pass by this rule.
#include <string>

namespace db {
class Field;
}
namespace ui {
class Form;
}

namespace documents {

// How a line's batch cell takes a typed number. Store_id: the document's store, whose
// batches the number names. TakePrice: the batch's price for the line's unit, when above
// 0, becomes the line's price (as the screen's picker does).
struct TTypedBatchRule {
  int Store_id = 0;
  std::string ItemField = "Item_id";
  std::string ExpField = "Exp_date";
  bool TakePrice = false;
};

// Takes the text typed into the line's batch field (its dataset is the lines), or refuses
// it with RaiseError on the form; a failed read is raised as one. Without batches in use,
// an item or a whole number, the cell takes the typing as any cell does.
void TakeTypedBatch(db::Field& batch, const std::string& typed, const TTypedBatchRule& rule, ui::Form* form);

}  // namespace documents
