// Changing a unit's factor rescales the lines written in that unit.
#include "StockTestBase.h"

namespace stocktest {
namespace {

// Sets up two lines that should be rescaled and three that each miss one condition: unit, item or
// old factor. The offer carries the old factor too, so a second table is covered.
class UnitFactorChange : public StockTest {
 protected:
  void SetUp() override {
    StockTest::SetUp();
    if (IsSkipped()) return;
    s->item("A", "Aspirin");
    s->item("B", "Bandage");
    line(1, "A", 2, "6", "30", "0");
    line(2, "A", 2, "6", "0", "12");
    line(3, "A", 1, "1", "7", "0");   // another unit
    line(4, "B", 2, "6", "30", "0");  // another item
    line(5, "A", 2, "12", "24", "0"); // already written with the new factor
    s->exec("INSERT INTO Offers_b (Store_id, Trans_id, Row_id, Item_id, Unit_id, Unit_qty, Qty) VALUES (1, 1, 1, 'A', 2, 6, 1)");
  }
  void line(int row, const std::string& item, int unit, const char* factor, const char* in, const char* out) {
    s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
            "Unit_id, Unit_qty, Qty, Qty_in, Qty_out) VALUES (1, 3, 1, ?, ?, 0, 20240301, 0, ?, ?, 0, ?, ?)",
            {row, item, unit, C(factor), C(in), C(out)});
  }
  // Flattens the state into one string, row:factor/in/out for each line and then the offer's
  // factor, so one comparison covers changed and untouched rows alike.
  std::string lines() {
    std::string out;
    for (const auto& r : s->conn().query("SELECT Row_id, Unit_qty, Qty_in, Qty_out FROM Trans_b ORDER BY Row_id").rows)
      out += r[0].AsString() + ":" + r[1].AsCurrency().toString() + "/" + r[2].AsCurrency().toString() + "/" +
             r[3].AsCurrency().toString() + " ";
    return out + s->conn().query("SELECT Unit_qty FROM Offers_b").scalar().AsCurrency().toString();
  }
};

TEST_P(UnitFactorChange, RescalesTheLinesOfThatUnitOnly) {
  ASSERT_TRUE(stock().UpdateItemUnitQty("A", 2, C("6"), C("12"))) << stock().ErrorMsg;
  // Quantities grow by 12 / 6 = 2, so 30 becomes 60 and 12 becomes 24. Row 5 already has factor
  // 12, does not match the old 6, and is not doubled again.
  EXPECT_EQ(lines(), "1:12/60/0 2:12/0/24 3:1/7/0 4:6/30/0 5:12/24/0 12");
}

TEST_P(UnitFactorChange, RefusedOrFailedChangesNothing) {
  const std::string before = lines();
  EXPECT_FALSE(stock().UpdateItemUnitQty("A", 2, C("0"), C("12")));
  EXPECT_FALSE(stock().UpdateItemUnitQty("A", 2, C("6"), C("0")));
  // With this table out of reach the update fails in the database, and lines() must still read as
  // before, so no partial rescaling may remain.
  s->exec("ALTER TABLE Imported_Data_b RENAME TO Imported_gone");
  EXPECT_FALSE(stock().UpdateItemUnitQty("A", 2, C("6"), C("12")));
  s->exec("ALTER TABLE Imported_gone RENAME TO Imported_Data_b");
  EXPECT_EQ(lines(), before);
}

STOCK_ENGINES(UnitFactorChange);

}  // namespace
}  // namespace stocktest
