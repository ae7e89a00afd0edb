#pragma once
// The typing rules of a sale line with one discount (cash sale, offer, booking): an entered
// item brings its base unit, that unit's price and factor, quantity 1 and the customer's
// class discount; a changed unit brings its factor; the discount amount and percent follow
// each other against the price. The header's discount pair follows likewise against the
// lines' amount. Bound on a document screen's line and header fields.
#include <functional>
#include <memory>

class TDocumentScreen;

namespace sales {

struct TOneDiscountOptions {
  // A typed price moves the percent (the amount stays).
  bool PriceMovesPercent = false;
  // A text of item$batch$yymmdd in the item cell is left for the Space key.
  bool BatchCodes = false;
};

// Binds the line rules; the returned flag is on while a rule sets values (a screen setting
// several values at once may raise it too).
std::shared_ptr<bool> BindOneDiscountLines(TDocumentScreen& screen, TOneDiscountOptions options);

// Binds the header's Disc_a and Disc_b to follow each other against Items_cost (nothing
// while it is 0 or less); with AmountFollowsItems a changed Items_cost moves the amount by
// the percent, except while the returned flag is on. Then runs after each of these rules
// (the screen's net).
std::shared_ptr<bool> BindHeaderDiscount(TDocumentScreen& screen, bool AmountFollowsItems,
                                         std::function<void()> Then = {});

// The screen's runner of answers that come later (TDocumentScreen::Later).
using TLater = std::function<void(std::function<void(TDocumentScreen&)>)>;
// Space in the item column: the picker of simple items that may be bought; the chosen item
// is written into the line.
void PickLineItem(TDocumentScreen& screen, TLater later);
// Space in the unit column: the unit picker of the line's item; a chosen unit is written
// with its price.
void PickLineUnit(TDocumentScreen& screen, TLater later);
// Space in the batch or expiry column (batches in use, an item that uses them): the item's
// batches with stock in the header's store; one is written at once, several open the batch
// picker, whose choice writes the base unit, batch and expiry. With TakePrice the line
// takes the batch's price when it has one; otherwise its price stays.
void PickLineBatch(TDocumentScreen& screen, TLater later, bool TakePrice);

}  // namespace sales
