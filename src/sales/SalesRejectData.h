#pragma once
// What the sales return reads of its invoice and writes from it: the open invoice behind a
// typed number, the sold lines a return line copies, the invoice's totals, the names shown
// with the lines and header, on the session's connection. A failed statement ends the event.
#include <string>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/db/Money.h"
#include "platform/db/Value.h"

namespace db {
class Dataset;
}  // namespace db

namespace salesreject {

db::QueryResult QueryOrRaise(const std::string& sql, const db::Params& p);
// Rows changed.
long long ExecOrRaise(const std::string& sql, const db::Params& p);

// A sales invoice (type 7) that a return may name: neither cancelled nor postponed.
struct TOpenInvoice {
  bool Found = false;
  int Store_id = 0;
  int Cust_id = -1;
};
TOpenInvoice FindOpenInvoice(int Trans_id);

// The invoice's lines as a return line copies them (Row_id 0: all of them, by Row_id):
// Store_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, NetCost (Price - Disc_a), Qty,
// Bonus_Qty, Row_id.
db::QueryResult ReadSoldLines(int Store_id, int Trans_id, int Row_id);
// The line in edit takes a sold line of ReadSoldLines: its whole quantity and bonus.
void CopySoldLine(db::Dataset& line, const std::vector<db::Value>& sold);

struct TInvoiceTotals {
  Currency Net_cost, Extra_cost, Disc_a;
};
TInvoiceTotals ReadInvoiceTotals(int Store_id, int Trans_id);

// The lines' calculated columns: item and unit names in both languages, the expiry as
// text and Gross = Qty x Price.
void AddLineNames(db::Dataset& lines);
// "code  name" of a customer and "number  name" of a store, in the session's language;
// empty when there is none.
std::string CustomerCaption(int Cust_id);
std::string StoreCaption(int Store_id);

}  // namespace salesreject
