#pragma once
// "Convert items booking to  invoices": the current store's open bookings; Convert carries
// the chosen one into a sales invoice (BookingPosting.h) after a question and the book
// id's prompt, the customer's ledger moving in today's month.
#include <string>

#include "sales/SourcePost.h"

class TSalesPost2 : public TConversionList {
 public:
  TSalesPost2();
  // The conversion of one booking with the typed book id, as one event's work.
  void Convert(int Store_id, int Trans_id, const std::string& book);

 protected:
  void AskConvert() override;
};

// The action "SalesPost2", the screen key "Sales_Post2" and its titles.
void RegisterSalesPost2();
