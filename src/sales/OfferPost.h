#pragma once
// "Convert Sales offers to Invoices": the current store's open offers; Convert carries the
// chosen one into a sales invoice (OfferToInvoice.h) after a question, the stock check and
// the book id's prompt.
#include "sales/SourcePost.h"

class TSalesPost : public TSourcePost {
 public:
  TSalesPost();

 protected:
  void AskConvert(int Store_id, int Trans_id) override;
  std::string ConvertDocument(int Store_id, int Trans_id, const std::string& book) override;
};

// The action "SalesPost", the screen key "Sales_Post" and its titles.
void RegisterSalesPost();
