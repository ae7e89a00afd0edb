/*
 * Checks the unit discount calculator, first as plain calculation and then through its dialog. A
 * line is opened with quantity, price and two discounts, a value is typed into one edit and the
 * edit is left, and the amounts, percentages and totals that follow are compared with figures
 * worked out by hand. Discount 2 is taken from what discount 1 leaves, so the order of the edits
 * matters. The dialog tests show the same figures in the boxes and follow them back to the caller
 * through the callback.
 */
#include <gtest/gtest.h>

#include "DialogsSession.h"
#include "frame/dialogs/CalcDiscOnUnit.h"
#include "frame/dialogs/UnitDiscount.h"
#include "platform/ui/controls/Edit.h"

namespace {

using dialogstest::DialogsSession;
using dialogstest::OpenForm;

// The parsed value is used without a check, so the text must be a valid amount.
Currency C(const char* s) { return *Currency::parse(s); }

TUnitDiscValues line(const char* qty, const char* price, const char* disc_a = "0", const char* disc_a_2 = "0") {
  TUnitDiscValues v;
  v.Qty = C(qty);
  v.Price = C(price);
  v.Disc_a = C(disc_a);
  v.Disc_a_2 = C(disc_a_2);
  // The cost is derived so that the line starts consistent: 100 with discounts 10 and 5 gives 85.
  // The percentages are not set here.
  v.Cost = v.Price - v.Disc_a - v.Disc_a_2;
  return v;
}

// Types Value into an edit and leaves it, as the browser reports it.
void type(TUnitDiscount& c, TDiscEdit e, const char* value) {
  // The value has to be handed over before the edit is left, because Exit works from what Changed
  // stored.
  c.Changed(e, C(value));
  c.Exit(e);
}

TEST(UnitDiscount, CascadedPercentages) {
  TUnitDiscount c;
  c.Open(line("10", "100"));
  // 10 % of 100 is 10 a unit and 100 for the 10 units, which leaves a cost of 90.
  type(c, TDiscEdit::Disc_b, "10");
  EXPECT_EQ(c.V.Disc_a, C("10"));
  EXPECT_EQ(c.Disc_a_T, C("100"));
  EXPECT_EQ(c.V.Cost, C("90"));
  // 5 % is taken from the 90 left after discount 1, not from 100: 4.5 a unit, 45 for the line, and
  // a cost of 85.5.
  type(c, TDiscEdit::Disc_b_2, "5");
  EXPECT_EQ(c.V.Disc_a_2, C("4.5"));
  EXPECT_EQ(c.Disc_a_2_T, C("45"));
  EXPECT_EQ(c.V.Cost, C("85.5"));
  EXPECT_EQ(c.Gross_a0, C("900"));
  EXPECT_EQ(c.Gross_a1, C("855"));
  EXPECT_EQ(c.Cost_t, C("1000"));
}

TEST(UnitDiscount, CostRules) {
  struct Case {
    const char* name;
    TUnitDiscValues start;
    const char* cost;
    const char* price, *disc_a, *disc_b, *disc_a_2, *disc_b_2;
  };
  // In the second case the line starts at a cost of 80; typing 70 keeps the discount of 20 and
  // moves the price to 70 + 20 = 90.
  const Case cases[] = {
      // Below the price with no discount 1: the difference becomes discount 1.
      {"difference", line("10", "100"), "80", "100", "20", "20", "0", "0"},
      // With discount 1 set the price follows the cost.
      {"price follows", line("10", "100", "20"), "70", "90", "20", "0", "0", "0"},
      // Above the price: the price follows.
      {"above", line("10", "100"), "120", "120", "0", "0", "0", "0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TUnitDiscount c;
    c.Open(k.start);
    type(c, TDiscEdit::Cost, k.cost);
    EXPECT_EQ(c.V.Price, C(k.price));
    EXPECT_EQ(c.V.Disc_a, C(k.disc_a));
    // The percentage is compared for the first case alone, so the disc_b values of the other two
    // cases are not asserted.
    if (std::string(k.name) == "difference") {
      EXPECT_EQ(c.V.Disc_b, C(k.disc_b));
    }
    EXPECT_EQ(c.V.Disc_a_2, C(k.disc_a_2));
    EXPECT_EQ(c.V.Disc_b_2, C(k.disc_b_2));
    EXPECT_EQ(c.Price_Qty, C(k.price).mul(C("10")));
  }
}

TEST(UnitDiscount, ZeroQuantityClearsDiscountsAndCost) {
  for (TDiscEdit e : {TDiscEdit::Qty, TDiscEdit::Price, TDiscEdit::Disc_a, TDiscEdit::Disc_a_2}) {
    TUnitDiscount c;
    c.Open(line("10", "100", "10", "5"));
    // The quantity becomes 0 without its own edit being left, so each round shows that leaving
    // edit e is enough to clear the figures.
    c.Changed(TDiscEdit::Qty, C("0"));
    c.Exit(e);
    EXPECT_EQ(c.V.Cost, Currency{});
    EXPECT_EQ(c.V.Disc_a, Currency{});
    EXPECT_EQ(c.V.Disc_b, Currency{});
    EXPECT_EQ(c.V.Disc_a_2, Currency{});
    EXPECT_EQ(c.V.Disc_b_2, Currency{});
    EXPECT_EQ(c.Disc_a_T, Currency{});
    EXPECT_EQ(c.Disc_a_2_T, Currency{});
  }
}

TEST(UnitDiscount, LeavingAnAmountKeepsItsLineAmount) {
  TUnitDiscount c;
  c.Open(line("10", "100", "10"));
  EXPECT_EQ(c.Disc_a_T, C("100"));
  // The cost and the percentage follow the new amount of 20, while the line amount keeps the 100
  // it had from 10 units at 10 and does not become 200.
  type(c, TDiscEdit::Disc_a, "20");
  EXPECT_EQ(c.V.Cost, C("80"));
  EXPECT_EQ(c.V.Disc_b, C("20"));
  EXPECT_EQ(c.Disc_a_T, C("100"));  // as it was
  type(c, TDiscEdit::Disc_a_2, "8");
  EXPECT_EQ(c.V.Cost, C("72"));
  EXPECT_EQ(c.V.Disc_b_2, C("10"));  // 8 of the 80 left after discount 1
}

TEST(UnitDiscount, LineEditsWorkPerUnit) {
  TUnitDiscount c;
  c.Open(line("4", "50"));
  type(c, TDiscEdit::Disc_a_T, "20");  // 5 per unit
  EXPECT_EQ(c.V.Disc_a, C("5"));
  EXPECT_EQ(c.V.Cost, C("45"));
  EXPECT_EQ(c.Disc_b_T, C("10"));
  // 10 % of the 45 left is 4.5 a unit, 18 for the 4 units, and the cost falls to 40.5.
  type(c, TDiscEdit::Disc_b_2_T, "10");  // 10 % of 45
  EXPECT_EQ(c.V.Disc_a_2, C("4.5"));
  EXPECT_EQ(c.Disc_a_2_T, C("18"));
  EXPECT_EQ(c.V.Cost, C("40.5"));
  // 240 over 4 units is a price of 60. The discount amounts stay as they are and are not
  // recalculated from their percentages: 60 - 5 - 4.5 = 50.5.
  type(c, TDiscEdit::Price_Qty, "240");  // 60 a unit
  EXPECT_EQ(c.V.Price, C("60"));
  EXPECT_EQ(c.V.Cost, C("50.5"));
}

TEST(UnitDiscount, PercentageOfNothingIsZero) {
  EXPECT_EQ(TUnitDiscount::Percent(C("5"), Currency{}), Currency{});
  // A negative base gives 0 just as an empty one does; the result below is rounded to four
  // decimals.
  EXPECT_EQ(TUnitDiscount::Percent(C("5"), C("-10")), Currency{});
  EXPECT_EQ(TUnitDiscount::Percent(C("1"), C("3")), C("33.3333"));
  // Price 0 with a discount amount, and discount 1 taking the whole price.
  TUnitDiscount c;
  c.Open(line("2", "0", "3"));
  type(c, TDiscEdit::Disc_a, "3");
  EXPECT_EQ(c.V.Disc_b, Currency{});
  // Discount 1 takes the whole price, so discount 2 has a base of 0 and its percentage is 0. Its
  // amount still counts: 10 - 10 - 1 = -1, and the cost is not held at 0.
  c.Open(line("2", "10", "10", "1"));
  type(c, TDiscEdit::Disc_a_2, "1");
  EXPECT_EQ(c.V.Disc_b_2, Currency{});
  EXPECT_EQ(c.V.Cost, C("-1"));
}

TEST(UnitDiscount, DiscountTwoAloneStillLowersTheCost) {
  TUnitDiscount c;
  c.Open(line("10", "100", "0", "10"));
  // With no discount 1 the base of discount 2 is the full price: 10 of 200 is 5 %, and the cost is
  // 190.
  type(c, TDiscEdit::Price, "200");
  EXPECT_EQ(c.V.Cost, C("190"));
  EXPECT_EQ(c.V.Disc_b_2, C("5"));
}

TEST(UnitDiscount, ClearDiscountsKeepsTheCost) {
  TUnitDiscount c;
  c.Open(line("10", "100", "10", "5"));
  // Clearing resets the discounts but leaves the cost at 85; only leaving an edit afterwards
  // brings it up to the price of 100.
  c.ClearDiscounts();
  EXPECT_EQ(c.V.Disc_a, Currency{});
  EXPECT_EQ(c.V.Disc_b_2, Currency{});
  EXPECT_EQ(c.Disc_a_2_T, Currency{});
  EXPECT_EQ(c.V.Cost, C("85"));
  c.Exit(TDiscEdit::Price);
  EXPECT_EQ(c.V.Cost, C("100"));
}

TEST(CalcDiscOnUnitDialog, ValuesGoBackThroughTheCallback) {
  DialogsSession s;
  std::vector<int> results;
  TUnitDiscValues got;
  bool opened = false;
  auto cb = [&](TUniFormCalcDicsonunit& f, int r) {
    results.push_back(r);
    // The values are copied while the callback runs, so the checks after the click do not need the
    // form.
    got = f.Values();
  };
  s.t->run([&] { opened = CalcDiscOnUnit(cb, "A1", 3, 20250101, 2, line("10", "100")); });
  ASSERT_TRUE(opened);
  TUniFormCalcDicsonunit* f = OpenForm<TUniFormCalcDicsonunit>(*s.t);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Item_id, "A1");
  EXPECT_EQ(s.t->comp<ui::Edit>(*f, "Price_Qty").Text, "1000");
  // A second calculator is not opened while one is.
  s.t->run([&] { opened = CalcDiscOnUnit(cb, "A2", 0, 0, 1, line("1", "1")); });
  EXPECT_FALSE(opened);
  s.t->setText(*f, "Disc_b", "10");
  EXPECT_EQ(s.t->comp<ui::Edit>(*f, "Disc_a").Text, "10");
  EXPECT_EQ(s.t->comp<ui::Edit>(*f, "Cost").Text, "90");
  EXPECT_EQ(s.t->comp<ui::Edit>(*f, "Gross_a0").Text, "900");
  s.t->setText(*f, "disc_a_2", "");  // blank reads 0
  EXPECT_EQ(s.t->comp<ui::Edit>(*f, "disc_a_2").Text, "0");
  s.t->click(*f, "btnOk");
  // A single result also shows that the refused second request never ran its callback.
  EXPECT_EQ(results, std::vector<int>{1});
  EXPECT_EQ(got.Disc_a, C("10"));
  EXPECT_EQ(got.Cost, C("90"));
  EXPECT_EQ(got.Qty, C("10"));
}

TEST(CalcDiscOnUnitDialog, CancelHandsBackResultTwo) {
  DialogsSession s;
  // Starts at 0, so a 2 at the end shows that the callback ran on Cancel too.
  int result = 0;
  s.t->run([&] { CalcDiscOnUnit([&](TUniFormCalcDicsonunit&, int r) { result = r; }, "A", 0, 0, 1, line("1", "5")); });
  TUniFormCalcDicsonunit* f = OpenForm<TUniFormCalcDicsonunit>(*s.t);
  ASSERT_NE(f, nullptr);
  s.t->click(*f, "btnCancel");
  EXPECT_EQ(result, 2);
}

}  // namespace
