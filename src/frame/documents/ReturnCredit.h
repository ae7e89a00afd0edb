#pragma once
// What the return screens (sales, purchase, till) do with the one return rule
// (ReturnShares.h): a return's credit read under the lock of its document's returns, the
// credit written into its header, and the later returns restated when one of them changes.
//
// Restating keeps every live return equal to its share in every unit of work: when a
// return's lines change (or it is cancelled), each other return of the document whose
// share moved takes its new share into its header, and its postings (the party's ledger,
// the document's paid amount, a refund voucher) move from the stored figures to the new
// ones, in the same unit of work as the change that moved it.
#include <functional>

#include "frame/documents/ReturnShares.h"

namespace db {
class Dataset;
}

namespace documents {

// The credit of return `key` by the rule: 0 for a return that has no lines or is not
// stored yet. Takes the lock of the document's returns first, held until the unit of work
// ends, so two sessions saving returns of one document count one after the other. A
// failing read refuses with the database's message.
TReturnCredit CreditOfReturn(const TReturnKind& kind, const TReturnSource& source, const TReturnKey& key);

// Writes a return's credit into its header: the goods, the discount share and the VAT it
// credits, and its net with the return's own extra cost (at the shown decimals) on top.
// Fields already holding those figures are left untouched, so an unchanged return stays
// unchanged.
void WriteReturnCredit(db::Dataset& header, const TReturnCredit& credit);

// Every live return of the document but `self` whose header does not hold its share is
// opened alone, put into edit, given its share (WriteReturnCredit), handed to `repost`
// (which takes back what its stored figures posted and posts the new ones) and saved.
// Nothing happens while a restatement is running already (repost may reach here again).
void RestateReturns(const TReturnKind& kind, const TReturnSource& source, const TReturnKey& self,
                    const std::function<void(db::Dataset& header)>& repost);

}  // namespace documents
