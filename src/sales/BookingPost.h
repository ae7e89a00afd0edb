#pragma once
// "Convert items booking to  invoices": the current store's open bookings; Convert carries
// the chosen one into a sales invoice (BookingPosting.h) after a question and the book
// id's prompt, the customer's ledger moving in today's month.
#include "sales/SourcePost.h"

class TSalesPost2 : public TSourcePost {
 public:
  TSalesPost2();

 protected:
  void AskConvert(int Store_id, int Trans_id) override;
  std::string ConvertDocument(int Store_id, int Trans_id, const std::string& book) override;
};

// The action "SalesPost2", the screen key "Sales_Post2" and its titles.
void RegisterSalesPost2();
