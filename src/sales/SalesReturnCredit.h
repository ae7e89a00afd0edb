#pragma once
// What a sales return credits: the returned quantities' share of what the invoice charged
// for its lines (their discounts, the invoice discount's share and their VAT), the returns
// of one invoice counted in their numbers' order (ReturnCredit.h).
#include "frame/documents/DocumentMoney.h"

namespace sales {

// The credit of return Return_id (type 8, store Store_id) of invoice Invoice (type 7) of
// that store, from the stored lines of the invoice and of its live returns.
documents::TReturnCredit SalesReturnCredit(int Store_id, int Invoice, int Return_id);

}  // namespace sales
