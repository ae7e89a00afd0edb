#pragma once
// "Convert purchase orders to Invoices": the open orders of the current store with their
// lines; "Post" carries the chosen order into a purchase invoice (OrderToInvoice.h) after
// a question and the book number's prompt. It asks no right.
#include <memory>

#include "foundation/library/MsgHolder.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
}

class TPurchasePost : public ui::Form {
 public:
  TPurchasePost();
  ~TPurchasePost() override;
  Tx60MsgHolder Fx;
  db::Dataset* Orders() const { return orders_.get(); }
  db::Dataset* Lines() const { return lines_.get(); }
  // Opens the orders and the lines of the current one again.
  void OpenLists();
  // "Post": the question, the book number, then the conversion.
  void PostOrder();
  // The conversion of one order with the typed book number, as one event's work.
  void Convert(int Store_id, int Trans_Type, int Trans_id, const std::string& book);

 private:
  void openLines();
  std::unique_ptr<db::Dataset> orders_, lines_;
  ui::DBGrid* G_ = nullptr;
  ui::DBGrid* G2_ = nullptr;
};

// The action "PurchasePost", the screen key "Purchase_Post" and its titles.
void RegisterPurchasePost();
