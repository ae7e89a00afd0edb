#pragma once
// The money of a document, computed in one place for every document screen, conversion,
// return, print and report. Pure functions over Currency values.
//
// A line's money:  gross  = Qty x Price
//                  goods  = Qty x (Price - Disc_a - Disc_a_2)   (line discounts taken off)
//                  VAT    = TaxPercent / 100 x (goods - the line's share of the header
//                           discount), rounded once to the cent. The VAT of one unit is
//                           shown derived from it, never multiplied back into it.
// The document:    goods less the header discount, plus its VAT (the sum of the lines'
//                  rounded VAT), plus the extra cost, is the net; the settings' totals
//                  rounding applies on top of it. Every figure of the header is rounded to
//                  kMoneyDecimals where it is computed, and the net is the sum of the rounded
//                  figures, so stored, shown and printed amounts are the same numbers and add
//                  up as printed.
// Bonus quantities are free goods: they move stock, never money.
#include <string>
#include <vector>

#include "platform/db/Money.h"
#include "platform/db/MoneyText.h"

namespace documents {

// The decimals money is shown, printed and rounded to, and its text (MoneyText.h).
using db::kMoneyDecimals;
using db::MoneyText;

// A value rounded to the shown decimals (halves away from zero).
Currency Shown(Currency v);

// A unit price as printed beside its line's amount: the shown decimals, and up to 4 when the
// price holds more (2.333 stays 2.333), so the printed quantity times the printed price is
// the line's amount before its rounding.
std::string PriceText(Currency price);

// The settings' totals rounding, applied to a positive net after the shown decimals: to a
// whole number (halves away from zero) and/or up to the next multiple of 0.50.
struct TTotalsRounding {
  bool NearestInt = false;
  bool UpToHalf = false;
};
Currency RoundTotal(Currency net, TTotalsRounding r);

// One line, all prices per unit of the line.
struct TLineMoney {
  Currency Qty;         // in the line's unit
  Currency Price;       // list price of one unit
  Currency Disc_a;      // first discount of one unit
  Currency Disc_a_2;    // second discount of one unit
  Currency TaxPercent;  // 0 for an item without VAT
  // A VAT of one unit carried without a percent (a web order's tax as its customer was
  // charged it): counts only when TaxPercent is 0, as the quantity times it.
  Currency UnitTax{};
};

// Price less both discounts.
Currency UnitNet(const TLineMoney& l);
Currency LineGross(const TLineMoney& l);  // Qty x Price
Currency LineGoods(const TLineMoney& l);  // Qty x UnitNet
// The line's VAT: its percent of its goods less `discountShare` (its share of the header
// discount), rounded to the cent once.
Currency LineVat(const TLineMoney& l, Currency discountShare = Currency{});
// The VAT of one unit as a screen shows it: the line's VAT over its quantity (4 decimals);
// before a quantity is known, the percent of the discounted unit price.
Currency UnitVat(const TLineMoney& l);

// The sums over a document's lines (what a screen keeps between line saves): Σ LineGross
// and Σ LineGoods before any rounding, Σ LineVat (each line's rounded VAT, no header
// discount taken off). Sums made by Add hold their lines too (Listed), which a header
// discount needs: its shares move each line's VAT.
struct TLineSums {
  Currency Gross, Goods, Vat;
  std::vector<TLineMoney> Lines{};
  bool Listed = false;
  void Add(const TLineMoney& l);
};

// What the header adds to its lines.
struct THeaderMoney {
  Currency Discount;  // header discount amount, off the goods
  Currency Extra;     // extra cost (carries no VAT)
  Currency Paid;
  TTotalsRounding Rounding;
};

// A document's money, each figure at the shown decimals:
// Gross - LineDiscount = Goods;  Goods - Discount + Vat + Extra + Rounding = Net;  Net - Paid = Due.
struct TDocumentTotals {
  Currency Gross, LineDiscount, Goods, Discount, Vat, Extra, Rounding, Net, Paid, Due;
  Currency AllDiscounts() const { return LineDiscount + Discount; }
};
// Without a header discount the sums are enough. With one, each line's VAT is taken on its
// goods less its share of the discount (HeaderDiscountShares), so the lines must be listed;
// sums without their lines then give the lines' VAT scaled by what the discount leaves,
// which may differ from the exact figure by a few cents (the screens never use that).
TDocumentTotals DocumentTotals(const TLineSums& lines, const THeaderMoney& header);
TDocumentTotals DocumentTotals(const std::vector<TLineMoney>& lines, const THeaderMoney& header);

// Each line's share of the header discount `discount` (at the shown decimals): spread over
// the lines' goods, adding up to it exactly.
std::vector<Currency> HeaderDiscountShares(const std::vector<TLineMoney>& lines, Currency discount);

// A stored document's figures as they are shown and printed: gross and goods from its
// lines, the discount, VAT, extra cost, net and paid as stored (each at the shown decimals);
// Rounding is what the net holds beyond them, so the figures add up as printed also for a
// document stored under other rules.
TDocumentTotals StoredTotals(const TLineSums& lines, Currency discount, Currency vat, Currency extra, Currency net,
                             Currency paid);

// The header discount's amount for a percent of the goods (shown decimals), and the percent
// an amount is of the goods (4 decimals); both 0 while the goods are not positive.
Currency DiscountForPercent(Currency percent, Currency goods);
Currency PercentForDiscount(Currency amount, Currency goods);

// `total` (at the shown decimals) spread over `weights` in proportion, each share at the
// shown decimals; the cents left by rounding go to the largest remainders (earliest first),
// so the shares add up to `total` exactly. Weights that are all 0 spread evenly.
std::vector<Currency> Spread(Currency total, const std::vector<Currency>& weights);

// A printed column of line amounts: the total is the exact amounts' sum at the shown
// decimals, and each line prints its share of it (Spread over the exact amounts), so the
// printed lines add up to the printed total.
struct TPrintedColumn {
  std::vector<Currency> Lines;
  Currency Total;
};
TPrintedColumn PrintedColumn(const std::vector<Currency>& exact);

// What one line was charged: its goods, its share of the header discount, its VAT on what
// remains, and their sum. Over all lines each column adds up exactly to the document's
// Goods, Discount and Vat (the extra cost and the totals rounding are the document's own).
// A line's VAT is its own rounded VAT; a document stored under another rule, whose VAT is
// not the sum of its lines', has its VAT spread over them in their proportion.
struct TLineCharge {
  Currency Goods, Discount, Vat, Net;
};
std::vector<TLineCharge> LineCharges(const std::vector<TLineMoney>& lines, const TDocumentTotals& totals);

// The credit of a return. `before` and `after` are the quantities of each line returned
// before and after this return (in the lines' units, at most the line's Qty). The credit is
// the returned quantities' share of what each line was charged (its goods less its share of
// the header discount, its VAT, and its share of the totals rounding, which may have taken
// something off); once every line is returned whole, the returns together credit the whole
// net (extra cost included), so a full return brings the party back to where the document
// found him. Short of that they never credit more than the net less the extra cost.
// Its parts add up to its net: Goods - Discount + Vat + Extra + Rounding = Net, Extra being
// the document's extra cost (given back only by the return that completes the document)
// and Rounding the returned share of the totals rounding.
struct TReturnCredit {
  Currency Goods, Discount, Vat, Net;
  Currency Extra{}, Rounding{};
};
TReturnCredit ReturnCredit(const std::vector<TLineMoney>& lines, const TDocumentTotals& totals,
                           const std::vector<Currency>& before, const std::vector<Currency>& after);

}  // namespace documents
