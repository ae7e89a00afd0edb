#pragma once
// "Convert purchase offer to purchase order": the open vendor offers; the button or a
// double click turns the chosen one into a purchase order of a store picked from the store
// picker (OfferToOrder.h), after a question. Asks the Add and Edit rights of its key.
#include "frame/documents/ConversionList.h"

class TPurchaseOfferPosttoOrder : public TConversionList {
 public:
  TPurchaseOfferPosttoOrder();
  db::Dataset* Offers() const { return Documents(); }
  // The button and the double click: rights, question, store picker, conversion.
  void PostOffer() { ConvertCurrent(); }
  // The conversion of one offer into an order of that store, as one event's work.
  void Convert(int Offer_id, int Store_id);

 protected:
  void AskConvert() override;
};

// The action "PurchOfferPosttoOrder", the screen key "Purchase_Offer_Post" and its titles.
void RegisterPurchaseOfferPost();
