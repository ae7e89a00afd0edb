#pragma once
// The whole-database check of the books: every figure the engines keep (batch stock,
// monthly item ledgers, the customers', vendors', main cash box's and tills' monthly
// ledgers and the balances on the party rows) against what the documents and vouchers
// that post to it add up to, and every monthly ledger against its own chain of months.
//
// A test calls ExpectBooksBalance at its end: any step that left stock or money out of
// line with its documents fails it, with one line per figure naming the row and both
// amounts. A fixture that seeds stock or balances directly (rows with no document behind
// them) takes a baseline after seeding; the check then holds every figure to the
// difference it had at the baseline.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/db/Money.h"

namespace db {
class Connection;
}

namespace books {

// One kept figure and what its documents make of it.
struct Figure {
  std::string what;  // "batch store 1 item A batch 0 expiry 0: Qty_out"
  Currency kept;     // as stored
  Currency derived;  // from the documents and vouchers, or from the ledger's earlier month
};

// Every figure; on a failing read, one figure whose `what` names the failure.
std::vector<Figure> Figures(db::Connection& conn);

// Each stored document's header (goods, discount, VAT, extra cost, net) against its lines
// recomputed by the documents' arithmetic (BooksCheckDocuments.cpp); part of Figures.
std::vector<Figure> DocumentFigures(db::Connection& conn);

// Each till sale's cash and card and each till return's refund against the vouchers that
// booked them (BooksCheckTill.cpp); part of Figures.
std::vector<Figure> TillFigures(db::Connection& conn);

// Kept less derived, per figure that is off.
std::map<std::string, Currency> Offsets(db::Connection& conn);

// The offsets at the moment it was taken, plus what rows written by hand added since.
struct Baseline {
  std::map<std::string, Currency> offsets;
};
Baseline TakeBaseline(db::Connection& conn);
// Runs a write by hand (a test's seeding) and adds what it moved to the baseline.
void AddWrittenByHand(db::Connection& conn, Baseline& baseline, const std::function<void()>& write);

}  // namespace books

// Each figure that is off (by more than it was at the baseline, when one is given), as a
// readable line; empty when the books balance.
std::vector<std::string> BooksDisagreements(db::Connection& conn, const books::Baseline* baseline = nullptr);
