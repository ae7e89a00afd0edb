// The price-change question asked through the session's dialogs: a Yes applies the price
// in the answer's own event, a No leaves it.
#include <gtest/gtest.h>

#include "engines/stock/SessionTestBase.h"
#include "frame/stockcalls/StockCalls.h"
#include "platform/ui/MessageBox.h"

namespace stocktest {
namespace {

using PriceQuestion = SessionTest;

TEST_P(PriceQuestion, YesAppliesNoKeeps) {
  s->item("A", "Aspirin");
  s->unit("A", 1, "1", "10", "15");
  ASSERT_TRUE(event([&] { Check_Item_Prices_Change("A", 1, 0, 0, C("12"), C("16"), true, false); }));
  const auto dialogs = t->dialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].kind, "confirm");
  EXPECT_EQ(dialogs[0].text, "Fix purchase price(A)");
  EXPECT_EQ(dialogs[1].text, "Fix sales price(A)");
  Currency cost, price;
  s->stock->GetUnitPrices("A", 1, cost, price);
  EXPECT_EQ(cost, C("10")) << "nothing changes before an answer";
  EXPECT_TRUE(t->answer(dialogs[1].id, ui::mrYes).ok());
  EXPECT_TRUE(t->answer(dialogs[0].id, ui::mrNo).ok());
  s->stock->GetUnitPrices("A", 1, cost, price);
  EXPECT_EQ(cost, C("10"));
  EXPECT_EQ(price, C("16"));
  EXPECT_FALSE(s->conn().inUnitOfWork()) << "the answer's event committed";
}

STOCK_ENGINES(PriceQuestion);

}  // namespace
}  // namespace stocktest
