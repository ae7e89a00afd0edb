#pragma once
// The credit of a return from the stored rows of its document: the returned quantities'
// share of what each line was charged (DocumentMoney.h, ReturnCredit). The returns of one
// document are counted in their order, each crediting what the document's charge grows by
// once its quantities are returned too, so together they credit exactly what they returned
// and the document's whole net once everything is back.
#include "frame/documents/DocumentMoney.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace documents {

// lines: Row_id, Qty, Price, Disc_a, Disc_a_2, TaxPercent of the returned document's lines;
// header: its Disc_a, TaxAmount, Extra_cost, Net_cost; returned: per line (Return_id), the
// quantity the earlier returns took back and the quantity this return takes back.
TReturnCredit ReturnCreditOf(const db::QueryResult& lines, const db::QueryResult& header,
                             const db::QueryResult& returned);

// Writes a return's credit into its header: the goods, the discount share and the VAT it
// credits, and its net with the return's own extra cost (at the shown decimals) on top.
// Fields already holding those figures are left untouched, so an unchanged return stays
// unchanged.
void WriteReturnCredit(db::Dataset& header, const TReturnCredit& credit);

}  // namespace documents
