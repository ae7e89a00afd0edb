#pragma once
// "Convert purchase orders to Invoices": the open orders of the current store with their
// lines; "Post" carries the chosen order into a purchase invoice (OrderToInvoice.h) after
// a question and the book number's prompt. It asks no right.
#include <string>

#include "frame/documents/ConversionList.h"

class TPurchasePost : public TConversionList {
 public:
  TPurchasePost();
  db::Dataset* Orders() const { return Documents(); }
  // "Post": the question, the book number, then the conversion.
  void PostOrder() { ConvertCurrent(); }
  // The conversion of one order with the typed book number, as one event's work.
  void Convert(int Store_id, int Trans_Type, int Trans_id, const std::string& book);

 protected:
  void AskConvert() override;
};

// The action "PurchasePost", the screen key "Purchase_Post" and its titles.
void RegisterPurchasePost();
