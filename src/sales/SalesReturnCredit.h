#pragma once
// What a sales return credits: the returned quantities' share of what the invoice charged
// for its lines (their discounts, the invoice discount's share and their VAT), by the
// documents' arithmetic. The returns of one invoice are counted in their numbers' order,
// each crediting what the invoice's charge grows by once its quantities are returned too,
// so together they credit exactly the net of what they returned, and the invoice's whole
// net once everything is back.
#include "frame/documents/DocumentMoney.h"

namespace sales {

// The credit of return Return_id (type 8, store Store_id) of invoice Invoice (type 7) of
// that store, from the stored lines of the invoice and of its live returns.
documents::TReturnCredit SalesReturnCredit(int Store_id, int Invoice, int Return_id);

}  // namespace sales
