#pragma once
// The one writer of a document header's money. Every document kind whose header is drawn
// from its lines (the sales and cash invoices, the purchase invoice, the till) writes its
// goods, discount, VAT, extra cost and net here and nowhere else, and every print or screen
// that shows a stored document's money reads it back through StoredHeaderTotals.
//
// A saved document keeps the money it was saved with: a save whose goods, header discount,
// VAT and extra cost are the ones stored (a remark, a date, a payment) keeps the stored net,
// and so the rounding it was saved under, whatever the totals rounding of the settings is
// now. A save that changes any of them rounds the new net by the rounding in force.
//
// Each line's VAT column holds the VAT the line was charged (after its share of the header
// discount, StoredUnitVat of it), so the lines' VAT adds up to the header's: WriteChargedLineVat
// keeps the columns of a document's lines in step with its header discount.
#include <string>
#include <vector>

#include "frame/documents/DocumentMoney.h"
#include "frame/documents/DocumentMoneyFields.h"
#include "platform/db/Value.h"

namespace db {
class Connection;
class Dataset;
}  // namespace db

namespace documents {

// The header's money for the lines `lines` and what the header holds now (its discount,
// extra cost and, unless `paidField` is empty, the amount paid): recomputed and rounded by
// `inForce` when it changes money, otherwise the stored net with the rounding it holds.
TDocumentTotals HeaderTotals(const TMoneyFields& f, const db::Dataset& header, const TLineSums& lines,
                             TTotalsRounding inForce, const std::string& paidField = "Amount");

// Writes those totals into the header: goods, discount and extra cost at the shown decimals,
// VAT, net and (unless `paidField` is empty) the paid amount; only the fields that differ,
// as each write may start a rule of the screen.
void WriteHeaderMoney(const TMoneyFields& f, db::Dataset& header, const TDocumentTotals& t,
                      const std::string& paidField = "Amount");

// A stored document's money as shown and printed: its lines' gross and goods, and the
// discount, VAT, extra cost and net of the header as stored, with the rounding they hold.
// `header` is a record holding the kind's header fields; `paid` what was paid of it.
TDocumentTotals StoredHeaderTotals(const TMoneyFields& f, const db::Dataset& header, const TLineSums& lines,
                                   Currency paid);
// The same from a row read with StoredMoneyColumns (from `first` on): the discount, VAT,
// extra cost and net columns of the kind's header.
std::vector<std::string> StoredMoneyColumns(const TMoneyFields& f);
TDocumentTotals StoredHeaderTotals(const TMoneyFields& f, const std::vector<db::Value>& row, size_t first,
                                   const TLineSums& lines, Currency paid);

// A document's stored lines as the writer reads them, by Row_id: each line's number, its
// money and what its VAT column holds.
struct TStoredLines {
  std::vector<db::Value> Rows;
  std::vector<TLineMoney> Lines;
  std::vector<db::Value> UnitVat;
};
// The lines of `lineTable` that `where` (with `params`) selects. False with the database's
// text and the statement.
bool ReadStoredLines(db::Connection& c, const TMoneyFields& f, const std::string& lineTable, const std::string& where,
                     const db::Params& params, TStoredLines& out, std::string& error, std::string& sql);

// Sets the VAT column of each of those lines to what the line is charged under the header
// discount `discount` (and `lines` to what it now holds); only the lines whose column holds
// something else are written. False with the database's text and the statement that failed.
bool WriteChargedLineVat(db::Connection& c, const TMoneyFields& f, const std::string& lineTable,
                         const std::string& where, const db::Params& params, TStoredLines& lines, Currency discount,
                         std::string& error, std::string& sql);

}  // namespace documents
