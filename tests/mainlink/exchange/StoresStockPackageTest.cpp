// The stores package and the stock package of one store.
#include "ExchangeFixture.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"

namespace exchangetest {
namespace {

// The query sorts by key because the tests compare the whole result as one text, columns joined by
// '|' and each row ended by a newline, so row order has to be fixed.
const char* kStores =
    "SELECT Store_id, Store_name, Store_nameE, Address, Phone, Contact, Is_Main_store, Is_Expiry_store "
    "FROM Stores ORDER BY Store_id";
const char* kStock =
    "SELECT Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book FROM Items_stock "
    "ORDER BY Store_id, Item_id, Batch_id, Exp_date";

class StoresAndStock : public TwoSides {};

TEST_P(StoresAndStock, StoresAreUpdatedOrAddedWithoutPhoneAndContact) {
  // Store 1 exists on both sides, store 2 only at the receiver and store 3 only at the sender,
  // which covers update, keep and add in one package. The doubled quote stores Main's, so an
  // apostrophe has to survive the trip as well.
  from->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE, Address, Phone, Contact, Is_Main_store, "
             "Is_Expiry_store) VALUES (1, 'الرئيسي', 'Main''s', 'شارع 9', '0100', 'Ali', 1, 0), "
             "(3, 'فرع', 'Branch', NULL, NULL, NULL, 0, 1)");
  to->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE, Address, Phone, Contact, Is_Main_store) "
           "VALUES (1, 'قديم', 'Old', 'x', '555', 'Omar', 0), (2, 'آخر', 'Other', NULL, NULL, NULL, 0)");
  TExpVoucher exp;
  const std::string xml = exp.Stores_Export_Rec_gen(from->ado());
  ASSERT_EQ(exp.ErrorMsg, "");
  TImportVoucher imp;
  ASSERT_TRUE(imp.Stores_Data_Update(to->ado(), xml)) << imp.ErrorMsg;
  // Store 1 takes the sender's names, address and main flag but keeps the receiver's own 555 and
  // Omar instead of 0100 and Ali. Store 2, absent from the package, stays as it was.
  EXPECT_EQ(to->rows(kStores),
            "1|الرئيسي|Main's|شارع 9|555|Omar|1|0\n"
            "2|آخر|Other|NULL|NULL|NULL|0|0\n"
            "3|فرع|Branch|NULL|NULL|NULL|0|1\n");
}

TEST_P(StoresAndStock, StockOfOneStoreReplacesThatStoreOnly) {
  from->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) VALUES "
             "(3, 'P1', 0, 0, 10, 2.5, 0), (3, 'P''2', 7, 20261231, 4, 0, 1), (4, 'P1', 0, 0, 99, 0, 0)");
  // Changes of another store come later in the stock log than this store's last one.
  from->exec("UPDATE Items_stock SET Qty_in = 100 WHERE Store_id = 4");
  to->holds({3}, {"P1", "P'2"});
  // The row OLD has to disappear because the package replaces all stock of store 3. The P1 row of
  // store 5 has to stay although the package carries the same item.
  to->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES "
           "(3, 'OLD', 0, 0, 5, 0), (5, 'P1', 0, 0, 8, 0)");
  const long long lastOfStore3 =
      from->scalar("SELECT Max(P_Id) FROM Items_Stock_Log WHERE Store_Id = 3").AsInteger();
  ASSERT_GT(lastOfStore3, 0);
  // This guards the setup: if store 3 also had the newest log entry, the position check below
  // could not tell a maximum for one store from the maximum over all stores.
  ASSERT_LT(lastOfStore3, from->scalar("SELECT Max(P_Id) FROM Items_Stock_Log").AsInteger());
  // The item master log is numbered on its own and is no position of the stock log.
  from->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'أ', 'A'), (2, 'ب', 'B'), (3, 'ج', 'C'), "
             "(4, 'د', 'D'), (5, 'ه', 'E')");
  ASSERT_NE(from->scalar("SELECT Max(P_Id) FROM Items_Log").AsInteger(), lastOfStore3);

  TExpVoucher exp;
  // Starting at -1 makes an export that never sets the position fail the comparison below.
  int position = -1;
  const std::string xml = exp.ItemsStock_Export_Rec_gen(from->ado(), 3, position);
  ASSERT_EQ(exp.ErrorMsg, "");
  // The position is the last stock change the rows hold, of any store: the next changes of
  // store 3 come after it.
  EXPECT_EQ(position, from->scalar("SELECT Max(Seq_Id) FROM Items_Stock_Log").AsInteger());
  // The position counts in Seq_Id while lastOfStore3 is a P_Id, so the entry's Seq_Id is looked up
  // before the two are compared.
  EXPECT_EQ(from->scalar("SELECT Seq_Id FROM Items_Stock_Log WHERE Store_Id = 3 AND P_Id = ?", {lastOfStore3}).AsInteger() <=
                position,
            true);
  TImportVoucher imp;
  ASSERT_TRUE(imp.ItemsStock_Import_Rec_gen(to->ado(), xml)) << imp.ErrorMsg;
  // Store 4's quantity of 100 is missing here because only store 3 was exported.
  EXPECT_EQ(to->rows(kStock),
            "3|P'2|7|20261231|4|0|1\n"
            "3|P1|0|0|10|2.5|0\n"
            "5|P1|0|0|8|0|0\n");
}

EXCHANGE_DIRECTIONS(StoresAndStock);

class StockReader : public OneSide {};

TEST_P(StockReader, AnyBadRowOrStoreZeroChangesNothing) {
  side->holds({3}, {"P2", "P3"});
  // P1 is in none of the bad packages, so it would be lost if a refused import had already cleared
  // the store.
  side->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES "
             "(3, 'P1', 0, 0, 5, 1)");
  const std::string before = side->rows(kStock);
  // This sound row goes ahead of each bad one, so a reader that kept rows written before the
  // failure would change the table.
  const std::string good = "<R Store_Id=\"3\" I=\"P2\" B=\"0\" E=\"0\" QI=\"4\" QO=\"0\" QB=\"0\"/>";
  const char* cases[] = {
      // a quantity with a decimal comma
      "<R Store_Id=\"3\" I=\"P3\" B=\"0\" E=\"0\" QI=\"1,5\" QO=\"0\" QB=\"0\"/>",
      // no item
      "<R Store_Id=\"3\" B=\"0\" E=\"0\" QI=\"1\" QO=\"0\" QB=\"0\"/>",
      // the same row twice: the database refuses the second
      "<R Store_Id=\"3\" I=\"P2\" B=\"0\" E=\"0\" QI=\"1\" QO=\"0\" QB=\"0\"/>",
  };
  for (const char* bad : cases) {
    // A new reader for each case keeps an earlier ErrorMsg from satisfying the check.
    TImportVoucher imp;
    EXPECT_FALSE(imp.ItemsStock_Import_Rec_gen(side->ado(), std::string("<Items_stock Store_Id=\"3\">") + good + bad +
                                                                "</Items_stock>"))
        << bad;
    EXPECT_NE(imp.ErrorMsg, "");
    EXPECT_EQ(side->rows(kStock), before) << bad;
  }
  TImportVoucher imp;
  // The row's store 0 is refused even though the enclosing element names store 3.
  EXPECT_FALSE(imp.ItemsStock_Import_Rec_gen(
      side->ado(), "<Items_stock Store_Id=\"3\"><R Store_Id=\"0\" I=\"P2\" B=\"0\" E=\"0\" QI=\"4\" QO=\"0\" QB=\"0\"/>"
                   "</Items_stock>"));
  EXPECT_EQ(side->rows(kStock), before);
  // Every row goes to the store of the first row.
  ASSERT_TRUE(imp.ItemsStock_Import_Rec_gen(
      side->ado(), "<Items_stock Store_Id=\"3\">" + good +
                       "<R Store_Id=\"9\" I=\"P3\" B=\"1\" E=\"20270101\" QI=\"2.25\" QO=\"0\" QB=\"0\"/></Items_stock>"))
      << imp.ErrorMsg;
  // P1 is gone, and the row marked store 9 is stored under 3.
  EXPECT_EQ(side->rows(kStock), "3|P2|0|0|4|0|0\n3|P3|1|20270101|2.25|0|0\n");
  // An empty text succeeds and leaves the stock alone; it does not clear the store.
  EXPECT_TRUE(imp.ItemsStock_Import_Rec_gen(side->ado(), ""));
  EXPECT_EQ(side->rows(kStock), "3|P2|0|0|4|0|0\n3|P3|1|20270101|2.25|0|0\n");
}

TEST_P(StockReader, EmptyStoreSendsNothingAndBadStoresAreRefused) {
  TExpVoucher exp;
  // The value 42 shows that an export without rows leaves the caller's position untouched.
  int position = 42;
  EXPECT_EQ(exp.ItemsStock_Export_Rec_gen(side->ado(), 3, position), "");
  EXPECT_EQ(position, 42);
  TImportVoucher imp;
  // The second row's store number x is no number, and its refusal has to take the first row with
  // it.
  EXPECT_FALSE(imp.Stores_Data_Update(side->ado(), "<Stores><R Store_Id=\"1\" Store_name=\"a\" Is_Main_store=\"-1\" "
                                                   "Is_Expiry_store=\"0\"/><R Store_Id=\"x\" Is_Main_store=\"0\" "
                                                   "Is_Expiry_store=\"0\"/></Stores>"));
  EXPECT_EQ(side->rows(kStores), "");
}

// TEST_P bodies run only once the suite is instantiated, so this line has to stay with the class.
EXCHANGE_ENGINES(StockReader);

}  // namespace
}  // namespace exchangetest
