#pragma once
// Carries an open sales offer into a sales invoice in one unit of work: each offer line's
// base quantity is taken from the store's batches, the earliest expiry first, one invoice
// line per batch used; a kit's line becomes one invoice line of the kit whose parts leave
// their own batches as a kit sold on the sales invoice does (KitLine.h). The item ledger
// moves in today's month, the customer is debited with the offer's net, and the offer and
// its lines are marked posted with the invoice's number. The stock is checked for every
// item's whole need first (a kit's parts counted), so an invoice never bills goods it did
// not take. A refusal raises and leaves every table as it was.
#include <string>

struct TOfferToInvoiceTexts {
  std::string NotEnough;      // "Current stock is not enough for some items"
  std::string RepeatedBook;   // "Repeated Book ID"
  std::string NoLongerOpen;   // the offer was converted or deleted meanwhile
};

// Why the store cannot serve the offer ("" when it holds what every line needs, in the
// lines' order): NotEnough for a plain item, or the kit's refusal naming its part short.
std::string OfferStockShortage(int Store_id, int Trans_id, const std::string& NotEnough);

// Writes the invoice dated today with the book id and answers its number.
int ConvertOfferToInvoice(int Store_id, int Trans_id, double Book_Id, const TOfferToInvoiceTexts& texts);
