#pragma once
// The postings of item bookings (type 9), callable without a screen: what a saved booking
// line holds (its base quantity reserved in one batch of the store and counted out in the
// item ledger's month), and the conversion of a booking into a sales invoice. The booking
// screen and web orders use the same calls.
#include <string>

#include "engines/stock/KitLine.h"
#include "platform/db/Money.h"

class TTStock;

namespace sales {

// One booking line's stock row and quantity in base units.
struct TBookingReservation {
  int Store_id = 0;
  std::string Item_id;
  int Batch_id = 0;
  int Exp_date = 0;
  int Unit_id = 0;
  Currency Unit_qty;
  Currency Qty_out;   // base units; negative gives a reservation back
  int Trans_date = 0;  // the month of the item ledger
  TStockLine Line;     // the booking's line (a kit's parts are recorded under it)
};

// Reserves the quantity in its batch (Qty_out and Qty_book rise) and counts it out in the
// item ledger's month; a negative quantity gives both back. False, with the engine's
// reason in ErrorMessage, when the batch row is missing or would hold less than reserved;
// the caller's unit of work then rolls back whatever the call began.
bool PostBookingReservation(TTStock& stock, const TBookingReservation& r);

struct TBookingToInvoiceTexts {
  std::string RepeatedBook;  // "Repeated book id"
  std::string Posted;        // the booking is converted already
  std::string Deleted;       // the booking is cancelled
};

// Carries a booking into a sales invoice dated today in one unit of work: every line gives
// back its reservation and the same quantity leaves the same batch, an invoice line is
// written with the booking line's Row_id and its VAT (a staff line saved without any takes
// the rate in force for its item), the invoice's header takes the booking's discount and
// extra cost and its figures from its lines as the invoice's own screen keeps them, the
// customer is debited with its net, and the booked quantity moves from the booking line's
// month of the item ledger into the invoice's, so both land in the invoice's month; the
// booking is marked posted with the invoice's number. The book id is checked free among
// the sales invoices. A refusal raises and leaves every table as it was. Answers the
// invoice's number.
int ConvertBookingToInvoice(int Store_id, int Trans_id, double Book_Id, const TBookingToInvoiceTexts& texts);

}  // namespace sales
