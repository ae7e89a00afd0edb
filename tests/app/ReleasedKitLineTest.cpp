// A postponed sale's kit lines cost what their parts took at the release, and keep it on
// every path that changes the line afterwards: repriced, returned, the return cancelled, the
// sale cancelled. Every figure is worked by hand; every step ends with the books check.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SoldKitLineTest.h"
#include "foundation/routines/Dates.h"

namespace docstest {
namespace {

// F, a first-aid kit of 2 rolls G (kept without batches, 30 in store, last cost 1.50) and 1
// antiseptic D kept in batches: 8102 (expiring 2027-11-30) holds 2 bought at 5.00, 8101
// (expiring 2028-01-31) holds 40 at 4.00. F sells at 12.00 a Piece and 24.00 a Pack of 2 kits.
class ReleasedKitLineTest : public SoldKitLineTest {
 protected:
  void SetUp() override {
    SoldKitLineTest::SetUp();
    if (!ready()) return;
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece'), (2, 'عبوة', 'Pack')");
    seed->firstAidKit();
    seed->unit("F", 2, "2", "0", "24");
    seed->stockRow(1, "G", 0, 0, "30", "0");
    batch(8102, 20271130, "2", "5");
    batch(8101, 20280131, "40", "4");
    startSession();
  }
  // A batch of D arriving: qty held, bought at cost.
  void batch(int id, int exp, const char* qty, const char* cost) {
    seed->stockRow(1, "D", id, exp, qty, "0");
    seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
               "('D', 1, ?, ?, ?, 7)",
               {id, exp, C(cost)});
  }
  // Each line of the sale: item, quantity, unit, net price and profit.
  std::string lines(int type, int id) {
    std::string out;
    for (const auto& r : one->s.conn().query("SELECT Item_id, Qty, Unit_id, Cost, Profit FROM Trans_b WHERE "
                                             "Store_id = 1 AND Trans_type = ? AND Trans_id = ? ORDER BY Row_id",
                                             {type, id}).rows)
      out += r[0].AsString() + " " + r[1].AsCurrency().toString() + " of " + r[2].AsString() + " @ " +
             r[3].AsCurrency().toString() + " earns " + r[4].AsCurrency().toString() + " | ";
    return out;
  }
  // What each part's batch holds, "item batch in out".
  std::string shelves() {
    std::string out;
    for (const auto& r : one->s.conn().query("SELECT Item_id, Batch_id, Qty_in, Qty_out FROM Items_stock WHERE "
                                             "Store_id = 1 ORDER BY Item_id, Batch_id").rows)
      out += r[0].AsString() + " " + r[1].AsString() + " " + r[2].AsCurrency().toString() + " " +
             r[3].AsCurrency().toString() + " | ";
    return out;
  }
};

// Sale 5 is typed postponed: 4 kits at 12.00, 1 Pack (2 kits) at 24.00 and 3 rolls at 2.50.
// As typed, the 4 kits would take 8 rolls (12.00) and D 2 of 8102 and 2 of 8101 (18.00):
// 30.00, profit 18.00; the Pack 4 rolls (6.00) and 2 of 8102 (10.00): 16.00, profit 8.00; the
// rolls 4.50, profit 3.00.
// Before its release D's 8100 arrives (3 at 3.00, expiring 2027-06-30, first) and the rolls'
// last cost becomes 2.25. The release takes, line by line:
//   4 kits  8 rolls 18.00, D 8100 3 x 3.00 + 8102 1 x 5.00 = 14.00: 32.00, profit 48 - 32 = 16.00
//   Pack    4 rolls  9.00, D 8102 1 x 5.00 + 8101 1 x 4.00 =  9.00: 18.00, profit 24 - 18 =  6.00
//   rolls   3 rolls  6.75,                                           profit 7.50 - 6.75 = 0.75
// The rolls' last cost becomes 2.50 afterwards, which no later step reads. Then:
//   the 4 kits repriced at 13.00 earn 52.00 - 32.00 = 20.00;
//   the Pack repriced at 26.00 earns 26.00 - 18.00 = 8.00;
//   the rolls repriced at 3.00 earn 9.00 - 6.75 = 2.25 (not 9.00 - 7.50 = 1.50);
//   1 of the 4 kits returned brings back 2 rolls at 2.25 and D's last to expire first, 1 of
//   8102 at 5.00; the Pack returned brings back its 4 rolls, D 8101 1 and 8102 1; the lines
//   keep their profit;
//   each return cancelled takes back exactly what it brought; the sale cancelled gives every
//   batch back what the release took, the shelves as they stood before it.
TEST_P(ReleasedKitLineTest, AReleasedKitLineKeepsWhatItsPartsTookOnEveryLaterPath) {
  const int today = TodayIntDate();
  const int sale = postponed(5, today, {{"F", 1, "4", "12"}, {"F", 2, "1", "24"}, {"G", 1, "3", "2.5"}});
  ASSERT_EQ(sale, 5);
  EXPECT_EQ(lines(11, sale), "F 4 of 1 @ 12 earns 18 | F 1 of 2 @ 24 earns 8 | G 3 of 1 @ 2.5 earns 3 | ");
  batch(8100, 20270630, "3", "3");
  seed->exec("UPDATE Items_units SET Cost = 2.25 WHERE Item_id = 'G'");
  const std::string before = shelves();
  EXPECT_EQ(before, "D 8100 3 0 | D 8101 40 0 | D 8102 2 0 | G 0 30 0 | ");

  ASSERT_TRUE(release(sale)) << one->lastMessage();
  EXPECT_EQ(parts(7, sale), "D 8100 0 3 @ 3 | D 8102 0 1 @ 5 | G 0 0 8 @ 2.25 | "
                            "D 8101 0 1 @ 4 | D 8102 0 1 @ 5 | G 0 0 4 @ 2.25 | ");
  EXPECT_EQ(lines(7, sale), "F 4 of 1 @ 12 earns 16 | F 1 of 2 @ 24 earns 6 | G 3 of 1 @ 2.5 earns 0.75 | ");
  EXPECT_EQ(shelves(), "D 8100 3 3 | D 8101 40 1 | D 8102 2 2 | G 0 30 15 | ");
  booksCheck.Expect();
  seed->exec("UPDATE Items_units SET Cost = 2.50 WHERE Item_id = 'G'");

  int backKits = 0, backPack = 0;
  struct Step {
    const char* name;
    std::function<void()> act;
    const char* lines;
    const char* shelves;
  };
  const std::vector<Step> steps = {
      {"the kits repriced", [&] { reprice(sale, "13", 0); }, "F 4 of 1 @ 13 earns 20 | F 1 of 2 @ 24 earns 6 | G 3 of 1 @ 2.5 earns 0.75 | ",
       "D 8100 3 3 | D 8101 40 1 | D 8102 2 2 | G 0 30 15 | "},
      {"the Pack repriced", [&] { reprice(sale, "26", 1); },
       "F 4 of 1 @ 13 earns 20 | F 1 of 2 @ 26 earns 8 | G 3 of 1 @ 2.5 earns 0.75 | ",
       "D 8100 3 3 | D 8101 40 1 | D 8102 2 2 | G 0 30 15 | "},
      {"the rolls repriced", [&] { reprice(sale, "3", 2); },
       "F 4 of 1 @ 13 earns 20 | F 1 of 2 @ 26 earns 8 | G 3 of 1 @ 3 earns 2.25 | ",
       "D 8100 3 3 | D 8101 40 1 | D 8102 2 2 | G 0 30 15 | "},
      {"a kit returned",
       [&] {
         backKits = returnLine(sale, "1", 0);
         ASSERT_GT(backKits, 0) << one->lastMessage();
         EXPECT_EQ(parts(8, backKits), "D 8102 1 0 @ 5 | G 0 2 0 @ 2.25 | ");
       },
       "F 4 of 1 @ 13 earns 20 | F 1 of 2 @ 26 earns 8 | G 3 of 1 @ 3 earns 2.25 | ",
       "D 8100 3 3 | D 8101 40 1 | D 8102 3 2 | G 0 32 15 | "},
      {"the Pack returned",
       [&] {
         backPack = returnLine(sale, "1", 1);
         ASSERT_GT(backPack, 0) << one->lastMessage();
         EXPECT_EQ(parts(8, backPack), "D 8101 1 0 @ 4 | D 8102 1 0 @ 5 | G 0 4 0 @ 2.25 | ");
       },
       "F 4 of 1 @ 13 earns 20 | F 1 of 2 @ 26 earns 8 | G 3 of 1 @ 3 earns 2.25 | ",
       "D 8100 3 3 | D 8101 41 1 | D 8102 4 2 | G 0 36 15 | "},
      {"the kit's return cancelled",
       [&] {
         ASSERT_TRUE(cancelReturn(backKits)) << one->lastMessage();
         EXPECT_EQ(parts(8, backKits), "");
       },
       "F 4 of 1 @ 13 earns 20 | F 1 of 2 @ 26 earns 8 | G 3 of 1 @ 3 earns 2.25 | ",
       "D 8100 3 3 | D 8101 41 1 | D 8102 3 2 | G 0 34 15 | "},
      {"the Pack's return cancelled",
       [&] {
         ASSERT_TRUE(cancelReturn(backPack)) << one->lastMessage();
         EXPECT_EQ(parts(8, backPack), "");
         EXPECT_EQ(parts(7, sale), "D 8100 0 3 @ 3 | D 8102 0 1 @ 5 | G 0 0 8 @ 2.25 | "
                                   "D 8101 0 1 @ 4 | D 8102 0 1 @ 5 | G 0 0 4 @ 2.25 | ");
         EXPECT_EQ(one->scalar("SELECT SUM(Qty_back) FROM Trans_kit_parts WHERE Trans_type = 7").AsCurrency(), C("0"));
       },
       "F 4 of 1 @ 13 earns 20 | F 1 of 2 @ 26 earns 8 | G 3 of 1 @ 3 earns 2.25 | ",
       "D 8100 3 3 | D 8101 40 1 | D 8102 2 2 | G 0 30 15 | "},
      {"the sale cancelled",
       [&] {
         ASSERT_TRUE(cancelInvoice(sale)) << one->lastMessage();
         EXPECT_EQ(parts(7, sale), "");
       },
       "F 4 of 1 @ 13 earns 20 | F 1 of 2 @ 26 earns 8 | G 3 of 1 @ 3 earns 2.25 | ",
       "D 8100 3 0 | D 8101 40 0 | D 8102 2 0 | G 0 30 0 | "},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    if (HasFatalFailure()) return;
    EXPECT_EQ(lines(7, sale), s.lines);
    EXPECT_EQ(shelves(), s.shelves);
    booksCheck.Expect();
  }
}

// Sale 6 is typed postponed: 2 kits at 12.00, which as typed would take 4 rolls (6.00) and D
// 2 of 8102 (10.00): 16.00, profit 8.00. Before its release the kit becomes 3 rolls and 1 D;
// the release takes the kit's parts as they are then: 6 rolls 9.00 and D 2 of 8102 10.00,
// 19.00, profit 24.00 - 19.00 = 5.00. The kit goes back to 2 rolls, which no later step reads:
//   the line repriced at 13.00 earns 26.00 - 19.00 = 7.00;
//   1 kit returned brings back half of what the release took: 3 rolls and 1 D of 8102;
//   the return cancelled takes those back; the sale cancelled gives back all the release took.
TEST_P(ReleasedKitLineTest, AReleasedKitLineTakesAndKeepsTheKitsPartsAsTheyStoodAtTheRelease) {
  const int sale = postponed(6, TodayIntDate(), {{"F", 1, "2", "12"}});
  ASSERT_EQ(sale, 6);
  EXPECT_EQ(lines(11, sale), "F 2 of 1 @ 12 earns 8 | ");
  seed->exec("UPDATE Items_asm SET Qty = 3 WHERE Item_id = 'F' AND Asm_id = 'G'");
  ASSERT_TRUE(release(sale)) << one->lastMessage();
  EXPECT_EQ(parts(7, sale), "D 8102 0 2 @ 5 | G 0 0 6 @ 1.5 | ");
  EXPECT_EQ(lines(7, sale), "F 2 of 1 @ 12 earns 5 | ");
  EXPECT_EQ(shelves(), "D 8101 40 0 | D 8102 2 2 | G 0 30 6 | ");
  booksCheck.Expect();
  seed->exec("UPDATE Items_asm SET Qty = 2 WHERE Item_id = 'F' AND Asm_id = 'G'");

  int back = 0;
  struct Step {
    const char* name;
    std::function<void()> act;
    const char* lines;
    const char* parts;  // what the return recorded
    const char* shelves;
  };
  const std::vector<Step> steps = {
      {"repriced", [&] { reprice(sale, "13"); }, "F 2 of 1 @ 13 earns 7 | ", "",
       "D 8101 40 0 | D 8102 2 2 | G 0 30 6 | "},
      {"a kit returned",
       [&] {
         back = returnLine(sale, "1");
         ASSERT_GT(back, 0) << one->lastMessage();
       },
       "F 2 of 1 @ 13 earns 7 | ", "D 8102 1 0 @ 5 | G 0 3 0 @ 1.5 | ", "D 8101 40 0 | D 8102 3 2 | G 0 33 6 | "},
      {"the return cancelled", [&] { ASSERT_TRUE(cancelReturn(back)) << one->lastMessage(); },
       "F 2 of 1 @ 13 earns 7 | ", "", "D 8101 40 0 | D 8102 2 2 | G 0 30 6 | "},
      {"the sale cancelled",
       [&] {
         ASSERT_TRUE(cancelInvoice(sale)) << one->lastMessage();
         EXPECT_EQ(parts(7, sale), "");
       },
       "F 2 of 1 @ 13 earns 7 | ", "", "D 8101 40 0 | D 8102 2 0 | G 0 30 0 | "},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    if (HasFatalFailure()) return;
    EXPECT_EQ(lines(7, sale), s.lines);
    EXPECT_EQ(parts(8, back), s.parts);
    EXPECT_EQ(shelves(), s.shelves);
    booksCheck.Expect();
  }
}

DOCUMENT_ENGINES(ReleasedKitLineTest);

}  // namespace
}  // namespace docstest
