#pragma once
// "Convert purchase offer to purchase order": the open vendor offers; the button or a
// double click turns the chosen one into a purchase order of a store picked from the store
// picker (OfferToOrder.h), after a question. Asks the Add and Edit rights of its key.
#include <memory>

#include "foundation/library/MsgHolder.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
}

class TPurchaseOfferPosttoOrder : public ui::Form {
 public:
  TPurchaseOfferPosttoOrder();
  ~TPurchaseOfferPosttoOrder() override;
  Tx60MsgHolder FX;
  db::Dataset* Offers() const { return offers_.get(); }
  void OpenLists();
  // The button and the double click: rights, question, store picker, conversion.
  void PostOffer();
  // The conversion of one offer into an order of that store, as one event's work.
  void Convert(int Offer_id, int Store_id);

 private:
  std::unique_ptr<db::Dataset> offers_;
  ui::DBGrid* G_ = nullptr;
};

// The action "PurchOfferPosttoOrder", the screen key "Purchase_Offer_Post" and its titles.
void RegisterPurchaseOfferPost();
