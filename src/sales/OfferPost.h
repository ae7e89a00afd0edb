#pragma once
// "Convert Sales offers to Invoices": the current store's open offers; Convert carries the
// chosen one into a sales invoice (OfferToInvoice.h) after a question, the stock check and
// the book id's prompt.
#include <string>

#include "sales/SourcePost.h"

class TSalesPost : public TConversionList {
 public:
  TSalesPost();
  // The conversion of one offer with the typed book id, as one event's work.
  void Convert(int Store_id, int Trans_id, const std::string& book);

 protected:
  void AskConvert() override;
};

// The action "SalesPost", the screen key "Sales_Post" and its titles.
void RegisterSalesPost();
