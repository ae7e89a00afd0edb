#pragma once
// Writing a sales invoice (type 7) straight from another document (an offer, a booking):
// the parts the conversions share. Every call works in the session's open unit of work and
// raises (RaiseError) on a failed statement, so a conversion either writes all or nothing.
#include <string>

#include "platform/db/Money.h"

namespace db {
class Connection;
}

namespace sales {

// The session's connection with its unit of work begun.
db::Connection& ConversionUnit();

// The book id as typed: a number of up to four decimals, 0 when the text is no number.
double BookIdOf(const std::string& typed);
// A sales invoice of any store already carries that book id.
bool BookIdUsed(double Book_Id);

// The next sales invoice number, drawn under the next-number lock of the sales range
// (postponed sales share it).
int DrawSaleNumber();

struct TSaleHeader {
  int Store_id = 0;
  int Trans_id = 0;
  double Book_Id = 0;
  int Trans_date = 0;
  int Cust_id = 0;
  int Comm_id = 0;
  int Serial_id = 0;  // the source document's number
  Currency Items_cost, Disc_a, Disc_b, Extra_cost, Net_cost;
  double TaxAmount = 0, TaxPercent = 0;  // the lines' tax, the percent of the source
};
void InsertSaleHeader(const TSaleHeader& h);
// The header's figures from the invoice's stored lines and its discount and extra cost, as
// the invoice screen keeps them (DocumentMoney.h, the settings' totals rounding on top):
// Items_cost the goods, TaxAmount, Net_cost. With Update the stored header takes them too.
void SettleSaleTotals(TSaleHeader& h, bool Update);

struct TSaleLine {
  int Row_id = 0;
  std::string Item_id;
  int Unit_id = 0;
  Currency Unit_qty, Qty, Qty_out, Price, Disc_a, Disc_b;
  int Batch_id = 0;
  int Exp_date = 0;
  // The source's tax of one unit and its percent: the line's VAT follows its percent, or
  // without one, that tax (a web order's, as its customer was charged it).
  double TaxAmount = 0, TaxPercent = 0;
};
// Inserts the line under the invoice with the Cost (net unit price) and Profit a line typed on
// the invoice derives, its profit measured against the batch's purchase cost.
void InsertSaleLine(const TSaleHeader& h, const TSaleLine& l);

// The customer's credit still open (-1: no limit, or no customer), read with the customer's
// ledger held to the end of the unit of work. A conversion holds it before any stock row,
// as the invoice screen does: a sale or conversion for the same customer in another session
// waits, so two of them never pass the limit together.
Currency HoldCustomerCredit(int Cust_id);

// Debits the customer with the invoice's net in the month of Trans_date; a net above the
// held Credit (when limited) is refused with the credit-limit text.
void DebitCustomer(int Cust_id, int Trans_date, Currency Net_cost, Currency Credit);

// The screen key of the sales invoice: a conversion that writes one asks its Add right.
inline constexpr const char* kSalesInvoiceKey = "Sales_Invoice";

}  // namespace sales
