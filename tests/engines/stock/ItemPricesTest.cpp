// Rounding of totals, the sales tax and the sales price of an item in a unit.
#include <string>
#include <vector>

#include "SessionTestBase.h"
#include "engines/stock/ItemPrices.h"

namespace stocktest {
namespace {

TEST(RoundTotal, Cases) {
  struct Case {
    const char* amount;
    bool nearest, half;
    const char* result;
  };
  // Nearest goes to the whole number with a half going up: 2.5 gives 3, 2.4999 gives 2. Half goes
  // up to the next multiple of 0.5 and leaves exact multiples alone: 12.0001 gives 12.5, 12.5001
  // gives 13. With both set nearest wins, so 12.3 gives 12 and not 12.5. A negative amount comes
  // back unchanged.
  const std::vector<Case> cases = {
      {"12.3", true, false, "12"},    {"12.3", false, true, "12.5"},  {"12.3", false, false, "12.3"},
      {"-12.3", true, true, "-12.3"}, {"0", true, true, "0"},         {"2.5", true, false, "3"},
      {"2.4999", true, false, "2"},   {"0.4", true, false, "0"},      {"12.2", false, true, "12.5"},
      {"12.5", false, true, "12.5"},  {"12.7", false, true, "13"},    {"12", false, true, "12"},
      {"0.3", false, true, "0.5"},    {"12.0001", false, true, "12.5"}, {"12.4999", false, true, "12.5"},
      {"12.5001", false, true, "13"}, {"12.3", true, true, "12"},     {"12.6", true, true, "13"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RoundTotal(C(c.amount), c.nearest, c.half), C(c.result))
        << c.amount << " nearest " << c.nearest << " half " << c.half;
}

using Prices = SessionTest;

// The rate an item is charged at is the settings' sales tax when the item carries VAT; the
// totals rounding has no part in it (it rounds a document's total, never a unit's VAT).
TEST_P(Prices, SalesVatRateFollowsTheItemAndTheSettings) {
  s->item("V", "Syrup");
  s->item("N", "Bandage");
  ASSERT_TRUE(s->conn().exec("UPDATE Items SET Has_VAT = 1 WHERE Item_id = 'V'"));
  ASSERT_TRUE(s->conn().exec("UPDATE Items SET Has_VAT = 0 WHERE Item_id = 'N'"));
  settings->SalesTax = C("15");
  settings->UseTotalsAproxNearstInt = settings->UseTotalsAproxHieghtHalf = true;
  event([&] {
    EXPECT_EQ(SalesVatPercent("V"), C("15"));
    EXPECT_EQ(SalesVatPercent("N"), C("0"));
    EXPECT_EQ(SalesVatPercent("missing"), C("0"));
    // Called without flags, it follows the two settings turned on above: half alone would give
    // 12.5 here.
    EXPECT_EQ(RoundTotal(C("12.2")), C("12"));
  });
  // Changed between events, so the second event must read the new rate and not keep 15.
  settings->SalesTax = C("5");
  event([&] { EXPECT_EQ(SalesVatPercent("V"), C("5")); });
}

TEST_P(Prices, UnitSalesPrice) {
  s->item("A", "Aspirin");
  s->unit("A", 1, "1", "1", "2.5");
  s->unit("A", 2, "12", "10", "0");
  event([&] {
    Currency qty;
    // The box of 12 has a sales price of 0, so the price passed in is used for each base unit: 12
    // x 2.5 = 30.
    EXPECT_EQ(GetUnitSalesPrice("A", 2, qty, 1, C("2.5")), C("30"));
    EXPECT_EQ(qty, C("12"));
    // Unit 1 has its own price, so the 0 passed in does not matter.
    EXPECT_EQ(GetUnitSalesPrice("A", 1, qty, 1, C("0")), C("2.5"));
    EXPECT_EQ(qty, C("1"));
    EXPECT_EQ(GetUnitSalesPrice("A", 3, qty, 1, C("2.5")), C("0")) << "unit 3 is not defined and never sold";
    // qty still held 1 from the call before, so this shows it is reset for an undefined unit.
    EXPECT_EQ(qty, C("0"));
  });
  // The type 5 line at 99 is the highest of the three and must not count; only the type 7 lines,
  // at 14 and 16, do.
  s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Price) "
          "VALUES (1, 7, 1, 1, 'A', 20240101, 3, 6, 14), (1, 7, 1, 2, 'A', 20240101, 3, 6, 16), "
          "(1, 5, 1, 1, 'A', 20240101, 3, 6, 99)");
  event([&] {
    Currency qty;
    EXPECT_EQ(GetUnitSalesPrice("A", 3, qty, 1, C("2.5")), C("16")) << "the highest price it was sold at";
    // A price found in past lines brings no quantity with it, although those lines carry a
    // Unit_qty of 6.
    EXPECT_EQ(qty, C("0"));
  });
}

TEST_P(Prices, UnitPriceAndCostWriters) {
  s->item("A", "Aspirin");
  s->unit("A", 1, "1", "1", "2");
  s->unit("A", 2, "6", "5", "11");
  event([&] {
    SetUnitPrice("A", 1, C("2.75"));
    SetUnitCost("A", 1, C("1.25"));
    Currency purch, sales;
    GetUnitPrices("A", 1, purch, sales);
    EXPECT_EQ(purch, C("1.25"));
    EXPECT_EQ(sales, C("2.75"));
    // Only unit 1 was written. The box was seeded with 5 and 11: its cost must follow unit 1,
    // while its sales price must not become 6 x 2.75 = 16.5.
    GetUnitPrices("A", 2, purch, sales);
    EXPECT_EQ(purch, C("7.5")) << "the box of 6 takes its share of the last cost, 6 x 1.25";
    EXPECT_EQ(sales, C("11")) << "a sales price is the unit's own";
  });
  EXPECT_EQ(s->unitCost("A", 1), C("1.25")) << "committed with the event";
}

STOCK_ENGINES(Prices);

}  // namespace
}  // namespace stocktest
