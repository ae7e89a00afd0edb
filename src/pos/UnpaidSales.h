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
  int Total = 0;  // how many the terminal has in all, those past the limit included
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

}  // namespace pos
