#pragma once
// Taking a postponed sales invoice back from postponement: a sale (type 7), whose stock and
// net (on the customer's ledger) went when it was saved, is only no longer postponed; a
// postponed sale (type 11), which has touched neither stock nor ledger, is checked against
// stock, puts its net as it stands now on the ledger, takes its lines out of stock and
// becomes sale 7 with the same number, each line's profit over what its stock took then. A cancelled invoice is refused. Everything runs in the caller's unit of work: a refusal raises the
// reason (the event's unit then undoes every step).
#include "platform/db/Money.h"

namespace ui {
class Form;
}

// The list row the user chose, as it was when OK was pressed.
struct TPostponedInvoice {
  int Trans_type = 7;
  int Trans_id = 0;
  int Store_id = 0;
  int Cust_id = -1;
  int Trans_date = 0;
  Currency Net_cost;
  Currency Due;
};

// Raises (RaiseError) `noStockMessage` when a type 11 invoice's lines would leave a batch
// below zero, and the engines' reasons when a posting is refused.
void TakeBackFromPostponement(const TPostponedInvoice& inv, const std::string& noStockMessage, ui::Form* form);
