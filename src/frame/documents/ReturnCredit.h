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

// The one writer of a return header's money: the goods, the discount share and the VAT it
// credits, its extra cost (the returned document's, when this return completes it, plus
// the return's own, Own_Extra_cost, at the shown decimals) and its net, so that goods -
// discount + VAT + extra cost + the share of the totals rounding = net. Fields already
// holding those figures are left untouched, so an unchanged return stays unchanged.
void WriteReturnCredit(db::Dataset& header, const TReturnCredit& credit);

// The extra cost typed on the return itself: Own_Extra_cost, or on a return saved before
// that column held it, its whole Extra_cost.
Currency OwnExtraCost(const db::Dataset& header);

// What a stored return header's money is made of, as its columns hold it: the share of
// the returned document's extra cost (its extra cost less its own), and the rounding (its
// net less goods - discount + VAT + extra cost).
struct TReturnParts {
  Currency ExtraShare, Rounding;
};
TReturnParts StoredReturnParts(const db::Dataset& header);

// Every live return of the document but `self` whose header does not hold its share is
// opened alone, put into edit, given its share (WriteReturnCredit), handed to `repost`
// (which takes back what its stored figures posted and posts the new ones) and saved.
// Nothing happens while a restatement is running already (repost may reach here again).
void RestateReturns(const TReturnKind& kind, const TReturnSource& source, const TReturnKey& self,
                    const std::function<void(db::Dataset& header)>& repost);

}  // namespace documents
