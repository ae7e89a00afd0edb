#pragma once
// The sales a terminal left with goods and something still due (SaleDue.h): their stock is
// out and their money not all taken, whatever day they were rung up on. The till shows them when it opens and the
// end of day names them, so each one is paid or given up knowingly.
#include <string>
#include <vector>

#include "platform/db/Money.h"

namespace db {
class Connection;
}

namespace pos {

struct TUnpaidSale {
  int Store_id = 0;
  int Trans_id = 0;
  int Trans_date = 0;
  int Lines = 0;
  Currency Net;
  Currency Due;
  // Part of it paid or returned: only paying its due ends it (its lines do not change).
  bool LinesClosed = false;
  int Total = 0;        // how many the terminal has in all, those past the limit included
  int ClosedTotal = 0;  // how many of those have their lines closed
};

// The terminal's unpaid sales with lines, newest first (in one store when Store_id is above
// 0), at most Limit of them, each knowing how many there are in all. A failed read refuses
// (RaiseError) naming what was read.
std::vector<TUnpaidSale> UnpaidSalesOf(db::Connection& c, int POS_id, int Store_id, int Limit = 20);

// "invoice 12 of 05-07-2025: lines 2, net 20.00" for each (", due 8.00" after the net when
// part of it was paid or returned), joined by "; ", in the session's
// language and date format.
std::string UnpaidSalesText(const std::vector<TUnpaidSale>& sales);
// The same, followed by "; and 3 more not paid" when the list read (`read`, the list as
// UnpaidSalesOf gave it) stopped at its limit: no sale left unpaid goes unnamed.
std::string UnpaidSalesText(const std::vector<TUnpaidSale>& sales, const std::vector<TUnpaidSale>& read);
// What ends the sales of a list read by UnpaidSalesOf, as a sentence that works for each:
// paying them, or deleting the lines of those nothing was paid for or returned from.
std::string UnpaidSalesCure(const std::vector<TUnpaidSale>& read);

}  // namespace pos
