#pragma once
// What a till sale still asks of its customer, answered in one place. Its due is its net
// (goods + extra cost - discount, VAT included) less what was paid in cash and by card and
// less what its returns took back; the sale is settled when its due is 0 or less. The till's
// save, its opening, the end of day, a return and the unpaid lists all ask here, in C++ from
// a header as stored or as typed, or in SQL over the stored columns, so a list and a screen
// never disagree. Rows written before returns were bounded by what was paid (a return that
// paid cash out of an unpaid sale left its cash below 0) read right by the same figure: the
// cash handed out counts against what the customer paid.
#include <string>

#include "platform/db/Money.h"

namespace db {
class Dataset;
}

namespace pos {

// A till sale's money as its header holds it.
struct TSaleMoney {
  Currency Goods;     // Items_cost: 0 while the sale has no goods (or its lines charge nothing)
  Currency Net;       // Net_cost
  Currency Cash;      // Amount_Cash: cash kept (change given back is not in it; refunds are taken out)
  Currency Card;      // Amount_Credit
  Currency Returned;  // AmountRejected: what the sale's returns credited
};

// Net - Cash - Card - Returned.
Currency SaleDue(const TSaleMoney& m);
// The due, never below 0: what the screen asks the customer for.
Currency SaleDueShown(const TSaleMoney& m);
// Whether the sale charges anything: goods, or a net of its own (an extra cost on lines
// that charge nothing). A sale charging nothing is neither paid nor owing.
bool SaleCharges(const TSaleMoney& m);
// Charges something and nothing is left to pay.
bool SalePaid(const TSaleMoney& m);
// Charges something and something is left to pay: such a sale is named at its till until it
// is paid.
bool SaleOwes(const TSaleMoney& m);
// Paid, or something paid for it or taken back from it: its lines stay as they were paid and
// credited, and what is left of it is paying its due (deleting its lines is no cure).
bool SaleLinesClosed(const TSaleMoney& m);
// What the customer's money still held for the sale comes to (cash and card kept, less the
// refunds paid out), never below 0.
Currency SalePaidHeld(const TSaleMoney& m);

// What a return crediting Credit gives back in cash from a sale whose money stands at m
// before it: the credit first pays off what is still due and only the rest comes back. As
// the returns' shares of a sale never pass its net, that rest is never more than the
// customer's money the sale still holds: cash + card kept - refunds = net - returned >= 0.
// Only an extra cost typed on a return of a sale paid in full is handed over beyond what was
// paid, as the cashier chose to; on a sale still due it pays off the due like the rest of the
// credit, and what it leaves past the due comes back only up to what the customer paid.
Currency ReturnRefund(const TSaleMoney& m, Currency Credit);

// The header's money; AsStored reads each field as it was before the edit in progress.
TSaleMoney SaleMoneyOf(const db::Dataset& header, bool AsStored = false);

// The due as an SQL expression over the columns of `table` (a table name or alias, "" for
// none), rounded to the money's four decimals; and the condition of a sale that owes.
std::string SaleDueSql(const std::string& table = "");
std::string SaleOwesSql(const std::string& table = "");
// SaleLinesClosed of a sale that owes, in SQL.
std::string OwedSaleLinesClosedSql(const std::string& table = "");
// SaleDueShown and SalePaidHeld in SQL, for what a print or a list shows beside the screen.
std::string SaleDueShownSql(const std::string& table = "");
std::string SalePaidHeldSql(const std::string& table = "");

}  // namespace pos
