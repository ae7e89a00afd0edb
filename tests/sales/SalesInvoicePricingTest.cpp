// The invoice's arithmetic: the net with its rounding options, the couplings of amounts and
// percents, and a line's pricing rules.
#include <gtest/gtest.h>

#include "sales/SalesInvoicePricing.h"

namespace {

using sales::TLinePrice;

// The text must parse as a Currency, because the result is dereferenced directly.
Currency C(const char* text) { return *Currency::parse(text); }

// With half alone the net goes up to the next half, so 10.20 gives 10.50 and 10.70 gives 11.00,
// while 10.50 is already on one. With both flags 10.20 gives 10.00: rounding to the half first
// would have led to 10.50 and then 11.
TEST(InvoiceNet, RoundingOptions) {
  struct Case {
    const char* items;
    bool nearest, half;
    const char* net;
  } cases[] = {
      {"10.20", false, true, "10.50"}, {"10.70", false, true, "11.00"}, {"10.50", false, true, "10.50"},
      {"10.50", true, false, "11"},    {"10.49", true, false, "10"},    {"10.20", true, true, "10.00"},
      {"10.20", false, false, "10.20"}, {"-3.20", true, true, "-3.20"},  // a negative net is left alone
  };
  for (const auto& c : cases)
    EXPECT_EQ(sales::InvoiceNet(C(c.items), Currency{}, Currency{}, c.nearest, c.half), C(c.net))
        << c.items << " nearest " << c.nearest << " half " << c.half;
  // The table passes zero for the two middle amounts. Here they carry values and both roundings
  // are off, so 95 comes from the amounts alone.
  EXPECT_EQ(sales::InvoiceNet(C("100"), C("5"), C("10"), false, false), C("95"));
}

// Both helpers take the part first and the whole second: 10 * 250 / 100 = 25 one way, 25 * 100 /
// 250 = 10 the other.
TEST(InvoiceNet, DiscountAndBorneShareCouplings) {
  // A 10 % header discount keeps its percent when the lines grow.
  EXPECT_EQ(sales::AmountOf(C("10"), C("250")), C("25"));
  EXPECT_EQ(sales::PercentOf(C("25"), C("250")), C("10"));
  // Borne share of a net 120: 30 is 25 %, and 25 % is 30.
  EXPECT_EQ(sales::PercentOf(C("30"), C("120")), C("25"));
  EXPECT_EQ(sales::AmountOf(C("25"), C("120")), C("30"));
  // A whole of zero gives zero percent instead of a division by zero.
  EXPECT_EQ(sales::PercentOf(C("30"), Currency{}), Currency{});
}

// Discounts are per unit and the second applies to what the first leaves: 5 % of 100 - 10 is 4.5,
// so the cost is 85.5. Typing a cost works backwards, and with a first discount the price becomes
// 60 + 10 + 2 = 72.
TEST(LinePricing, RulesTable) {
  struct Case {
    const char* name;
    void (*rule)(TLinePrice&);
    // Values are positional: quantity, price, the first discount's amount and percent, the
    // second's, then the cost. Members left out are zero.
    TLinePrice in, out;
  } cases[] = {
      {"Disc_b 20 on 50", sales::DiscBChanged, {C("1"), C("50"), {}, C("20")}, {C("1"), C("50"), C("10"), C("20")}},
      {"Disc_a 5 on 50", sales::PriceOrDiscAChanged, {C("1"), C("50"), C("5")}, {C("1"), C("50"), C("5"), C("10")}},
      {"Disc_b_2 5 after Disc_a 10 on 100",
       sales::DiscB2Changed,
       {C("1"), C("100"), C("10"), C("10"), {}, C("5")},
       {C("1"), C("100"), C("10"), C("10"), C("4.5"), C("5"), C("85.5")}},
      {"Disc_a_2 with no first discount",
       sales::DiscA2Changed,
       {C("2"), C("40"), {}, {}, C("4")},
       {C("2"), C("40"), {}, {}, C("4"), C("10"), C("36")}},
      {"Disc_a_2 on quantity 0 clears the discounts",
       sales::DiscA2Changed,
       {Currency{}, C("40"), C("2"), C("5"), C("4"), C("10"), C("34")},
       {Currency{}, C("40")}},
      {"Cost below the price becomes the first discount",
       sales::CostChanged,
       {C("1"), C("80"), {}, {}, {}, {}, C("60")},
       {C("1"), C("80"), C("20"), C("25"), {}, {}, C("60")}},
      {"Cost with a first discount moves the price",
       sales::CostChanged,
       {C("1"), C("80"), C("10"), C("12.5"), C("2"), {}, C("60")},
       {C("1"), C("72"), C("10"), C("12.5"), C("2"), {}, C("60")}},
  };
  for (const auto& c : cases) {
    // The rule edits its argument in place, so it gets a copy of the const case.
    TLinePrice p = c.in;
    c.rule(p);
    EXPECT_EQ(p.Price, c.out.Price) << c.name;
    EXPECT_EQ(p.Disc_a, c.out.Disc_a) << c.name;
    EXPECT_EQ(p.Disc_b, c.out.Disc_b) << c.name;
    EXPECT_EQ(p.Disc_a_2, c.out.Disc_a_2) << c.name;
    EXPECT_EQ(p.Disc_b_2, c.out.Disc_b_2) << c.name;
    EXPECT_EQ(p.Cost, c.out.Cost) << c.name;
  }
}

TEST(LinePricing, SpaceOnTheFirstPercentCycles) {
  Currency d;
  std::vector<std::string> seen;
  // The unrounded result feeds the next step; only the compared text is cut to two decimals.
  for (int i = 0; i < 4; ++i) seen.push_back((d = sales::NextDiscStep(d)).toFixed(2));
  EXPECT_EQ(seen, (std::vector<std::string>{"9.09", "13.04", "16.66", "0.00"}));
  // A percent outside the cycle goes back to zero.
  EXPECT_EQ(sales::NextDiscStep(C("7")), Currency{});
}

TEST(LinePricing, VatOnTheDiscountedPriceAndTheGross) {
  TLinePrice p{C("2"), C("20"), C("4")};
  sales::ApplyVat(p, true, C("15"));
  EXPECT_EQ(p.TaxAmount, C("2.4"));  // 15 % of 20 - 4
  EXPECT_EQ(p.TaxPercent, C("15"));
  EXPECT_EQ(sales::LineGross(p), C("36.8"));  // (20 + 2.4 - 4) * 2
  // An untaxed line loses its VAT amount even though a rate is passed, leaving (20 - 4) * 2 = 32.
  sales::ApplyVat(p, false, C("15"));
  EXPECT_EQ(p.TaxAmount, Currency{});
  EXPECT_EQ(sales::LineGross(p), C("32"));
}

// PriceChanged receives no rate, so it can use only the percent stored on the line: 5 % of 30 - 3
// is 1.35. With a percent of zero the stored amount stays as it is.
TEST(LinePricing, ANewPriceTakesTheLinesOwnVatPercent) {
  struct Case {
    const char* name;
    const char* percent;
    const char* amount;  // before
    const char* taxed;   // on the new price of 30
  } cases[] = {
      {"5 % stays 5 %, on the price less its discount", "5", "1", "1.35"},
      {"no percent keeps what the line carries", "0", "0.75", "0.75"},
      {"no tax", "0", "0", "0"},
  };
  for (const auto& c : cases) {
    TLinePrice p{C("1"), C("30"), C("3")};
    p.TaxPercent = C(c.percent);
    p.TaxAmount = C(c.amount);
    sales::PriceChanged(p);
    EXPECT_EQ(p.TaxPercent, C(c.percent)) << c.name;
    EXPECT_EQ(p.TaxAmount, C(c.taxed)) << c.name;
    // The discount amount of 3 is kept and its percent follows the price: 3 of 30 is 10.
    EXPECT_EQ(p.Disc_b, C("10")) << c.name;
  }
}

}  // namespace
