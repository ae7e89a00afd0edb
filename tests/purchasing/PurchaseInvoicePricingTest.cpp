// The purchase line's pricing rules and the invoice net's rounding options.
#include <gtest/gtest.h>

#include "frame/documents/DocumentAmounts.h"
#include "purchasing/PurchaseInvoicePricing.h"

namespace {

using documents::TLinePrice;

Currency C(const char* text) { return *Currency::parse(text); }

TLinePrice line(const char* price, const char* qty = "1") {
  TLinePrice l;
  l.Price = C(price);
  l.Cost = C(price);
  l.Qty = C(qty);
  return l;
}

TEST(PurchasePricing, DiscountsFollowEachOther) {
  // Price 100, first discount 10 %: 10 off, cost 90; then 5 % of the rest: 4.5, cost 85.5.
  TLinePrice l = line("100");
  l.Disc_b = C("10");
  purchasing::DiscBChanged(l);
  EXPECT_EQ(l.Disc_a, C("10"));
  EXPECT_EQ(l.Cost, C("90"));
  l.Disc_b_2 = C("5");
  purchasing::DiscB2Changed(l);
  EXPECT_EQ(l.Disc_a_2, C("4.5"));
  EXPECT_EQ(l.Cost, C("85.5"));
  EXPECT_EQ(purchasing::UnitCostWithBonus(l, Currency{}), C("85.5"));
  // Two units with one free: 171 for three units received.
  l.Qty = C("2");
  EXPECT_EQ(purchasing::UnitCostWithBonus(l, C("1")), C("57"));
  EXPECT_EQ(purchasing::LineTotal(l), C("200"));
  EXPECT_EQ(purchasing::LineAfterFirstDisc(l), C("180"));
}

TEST(PurchasePricing, TypedCostBecomesTheFirstDiscountThenMovesThePrice) {
  TLinePrice l = line("100");
  l.Cost = C("80");
  purchasing::CostChanged(l);
  EXPECT_EQ(l.Disc_a, C("20"));
  EXPECT_EQ(l.Disc_b, C("20"));
  EXPECT_EQ(l.Price, C("100"));
  l.Cost = C("120");
  purchasing::CostChanged(l);
  EXPECT_EQ(l.Price, C("140"));
  EXPECT_EQ(l.Cost, l.Price - l.Disc_a - l.Disc_a_2);
}

// A net price typed over a line that already has discounts never moves its sales price
// while the discounts can take the difference.
TEST(PurchasePricing, TypedCostWithDiscountsKeepsThePrice) {
  struct Case {
    const char *disc1, *disc2, *cost, *price, *wantDisc1;
  } cases[] = {
      {"0.5", "0", "5", "6", "1"},      // item chosen at its last cost 5.5, net typed 5
      {"0.5", "0", "5.9", "6", "0.1"},  // typed up, still below the price
      {"1", "2", "2", "6", "2"},        // the second discount stays, the first takes the rest
      {"1", "0", "6", "6", "0"},        // the whole price: no first discount left
      {"1", "2", "5", "8", "1"},        // above what the discounts allow: the price follows
  };
  for (const auto& c : cases) {
    TLinePrice l = line("6");
    l.Disc_a = C(c.disc1);
    l.Disc_a_2 = C(c.disc2);
    l.Cost = C(c.cost);
    purchasing::CostChanged(l);
    EXPECT_EQ(l.Price, C(c.price)) << c.cost;
    EXPECT_EQ(l.Disc_a, C(c.wantDisc1)) << c.cost;
    EXPECT_EQ(l.Cost, l.Price - l.Disc_a - l.Disc_a_2) << c.cost;
  }
}

TEST(PurchasePricing, TheSecondDiscountCountsWithoutAFirstOne) {
  TLinePrice l = line("100");
  l.Disc_a_2 = C("5");
  purchasing::PriceChanged(l);
  EXPECT_EQ(l.Cost, C("95"));
  EXPECT_EQ(l.Disc_b, Currency{});
  EXPECT_EQ(l.Disc_b_2, C("5"));
}

TEST(PurchasePricing, ZeroBasesGiveZeroPercentsAndNoQuantityClears) {
  struct Case {
    const char* price;
    const char* discA;
    const char* discA2;
  } cases[] = {{"0", "0", "3"}, {"10", "10", "0"}, {"10", "10", "2"}};
  for (const auto& c : cases) {
    TLinePrice l = line(c.price);
    l.Disc_a = C(c.discA);
    l.Disc_a_2 = C(c.discA2);
    purchasing::PriceChanged(l);
    EXPECT_EQ(l.Cost, C(c.price) - C(c.discA) - C(c.discA2)) << c.price;
    EXPECT_EQ(l.Disc_b_2, Currency{}) << c.price << " " << c.discA;
    if (C(c.price).isZero()) {
      EXPECT_EQ(l.Disc_b, Currency{});
    }
  }
  TLinePrice none = line("100", "0");
  none.Disc_a = C("5");
  purchasing::PriceChanged(none);
  EXPECT_EQ(none.Cost, Currency{});
  EXPECT_EQ(none.Disc_a, Currency{});
}

TEST(PurchasePricing, TaxIsOnTheNetPriceOfVatItemsOnly) {
  TLinePrice l = line("100");
  l.Cost = C("90");
  purchasing::ApplyTax(l, true, C("15"));
  EXPECT_EQ(l.TaxAmount, C("13.5"));
  EXPECT_EQ(l.TaxPercent, C("15"));
  l.Qty = C("2");
  EXPECT_EQ(purchasing::LineGross(l), C("207"));
  purchasing::ApplyTax(l, false, C("15"));
  EXPECT_EQ(l.TaxAmount, Currency{});
}

TEST(PurchasePricing, NetRoundingOptions) {
  struct Case {
    const char* items;
    bool nearest, half;
    const char* net;
  } cases[] = {
      {"10.3", false, true, "10.5"}, {"10.7", false, true, "11"},  {"99.2", false, true, "99.5"},
      {"99.6", false, true, "100"},  {"10.5", false, true, "10.5"}, {"10", false, true, "10"},
      {"1234.5", true, false, "1235"}, {"1234.4", true, true, "1234"}, {"-1", true, true, "-1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(documents::InvoiceNet(C(c.items), Currency{}, Currency{}, c.nearest, c.half), C(c.net)) << c.items;
}

}  // namespace
