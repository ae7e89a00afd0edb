// The change-log packages: changes recorded by one engine's triggers, replayed on the other.
#include "ExchangeFixture.h"
#include "support/ExpectBooksBalance.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"

namespace exchangetest {
namespace {

std::string ItemTables(Side& s) {
  return s.rows("SELECT Item_id, Name_a, Name_e FROM LUnit ORDER BY Item_id") +
         s.rows("SELECT Group_id, Group_name, Group_name_e, Parent_id FROM IGroups ORDER BY Group_id") +
         s.rows("SELECT Item_id, Name_a, Name_e, Group_id, Unit_id, Use_date, Is_asm, Can_buy, Can_sell, "
                "Country_Of_Origin_id FROM Items ORDER BY Item_id") +
         s.rows("SELECT Item_ID, BarCode FROM Items_Barcode ORDER BY Item_ID, BarCode") +
         s.rows("SELECT Item_id, Unit_id, Qty, Cost, Price FROM Items_units ORDER BY Item_id, Unit_id") +
         s.rows("SELECT Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price FROM Items_prices "
                "ORDER BY Item_id, Unit_id, Batch_ID, Exp_Date") +
         s.rows("SELECT Item_id, Asm_id, Qty FROM Items_asm ORDER BY Item_id, Asm_id") +
         s.rows("SELECT Item_id, Alter_id, Remarks FROM Items_alter ORDER BY Item_id, Alter_id");
}

std::string Stock(Side& s, int store) {
  return s.rows("SELECT Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book FROM Items_stock WHERE Store_id = ? "
                "ORDER BY Item_id, Batch_id, Exp_date",
                {store});
}

std::string Option(Side& s, const std::string& name) {
  return s.rows("SELECT Option_data FROM Options WHERE User_id = -1 AND Option_name = ?", {name});
}

class ChangeLogs : public TwoSides {};

TEST_P(ChangeLogs, ItemChangesReplayedOnTheOtherEngineGiveTheSameRowsOnce) {
  Side& s = *from;
  s.exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box''s'), (2, 'شريط', 'Strip'), "
         "(3, 'كيس', 'Bag')");
  s.exec("INSERT INTO IGroups (Group_id, Group_name, Group_name_e, Parent_id) VALUES (1, 'أدوية', 'Medicines', NULL)");
  s.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id, Use_date, Is_asm, Can_buy, Can_sell) "
         "VALUES ('P1', 'بانادول', 'Panadol', 1, 1, 1, 0, 1, 1), ('K''1', 'طقم', 'Kit set', NULL, 2, 0, 1, 0, 1)");
  s.exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('P1', '6221'), ('P1', '6222')");
  s.exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('P1', 1, 1, 2.5, 3.75), "
         "('P1', 2, 12, NULL, NULL)");
  s.exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
         "('P1', 1, 7, 20261231, 2, 4.5)");
  s.exec("INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('K''1', 'P1', 2)");
  s.exec("INSERT INTO Items_alter (Item_id, Alter_id, Remarks) VALUES ('P1', 'K''1', 'يا ''سلام'), ('K''1', 'P1', NULL)");
  // Updates, a key change, computed amounts and deletes.
  s.exec("UPDATE Items SET Name_e = 'Panadol''s', Country_Of_Origin_id = 20 WHERE Item_id = 'P1'");
  s.exec("UPDATE Items_Barcode SET BarCode = '6223' WHERE BarCode = '6222'");
  s.exec("UPDATE Items_units SET Cost = 0.1 + 0.2, Price = 7 WHERE Item_id = 'P1' AND Unit_id = 2");
  s.exec("UPDATE Items_asm SET Qty = 0.5");
  s.exec("DELETE FROM Items_alter WHERE Item_id = 'K''1'");
  s.exec("DELETE FROM LUnit WHERE Item_id = 3");

  TExpVoucher exp;
  int position = 0;
  const std::string xml = exp.Item_Log_Changes_Export(s.ado(), position);
  ASSERT_EQ(exp.ErrorMsg, "");
  EXPECT_EQ(position, s.scalar("SELECT Max(Seq_Id) FROM Items_Log").AsInteger());
  TImportVoucher imp;
  ASSERT_TRUE(imp.Item_Log_Changes_Import(to->ado(), xml)) << imp.ErrorMsg;
  EXPECT_EQ(ItemTables(*to), ItemTables(s));
  // Items made by a replay are stamped as copied (user -1).
  EXPECT_EQ(to->rows("SELECT DISTINCT User_id FROM Items"), "-1\n");
  EXPECT_EQ(Option(*to, "Items_Log_P_ID"), std::to_string(position) + "\n");

  // Received again: every change is at or below the position, so none is applied (its
  // inserts would otherwise be refused as duplicates).
  const long long logged = to->scalar("SELECT Count(*) FROM Items_Log").AsInteger();
  ASSERT_TRUE(imp.Item_Log_Changes_Import(to->ado(), xml)) << imp.ErrorMsg;
  EXPECT_EQ(ItemTables(*to), ItemTables(s));
  EXPECT_EQ(to->scalar("SELECT Count(*) FROM Items_Log").AsInteger(), logged);

  // Nothing after the position: nothing to send, the position stays.
  int again = position;
  EXPECT_EQ(exp.Item_Log_Changes_Export(s.ado(), again), "");
  EXPECT_EQ(again, position);
}

TEST_P(ChangeLogs, StockChangesOfOneStoreAreReplayedOnce) {
  Side& s = *from;
  s.exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) VALUES "
         "(3, 'P1', 0, 0, 10, 0, 0), (3, 'P''2', 7, 20261231, 5, 0, 0), (4, 'P1', 0, 0, 8, 0, 0)");
  // The receiver has the items and the store the changes name.
  to->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE, Is_Main_store, Is_Expiry_store) VALUES "
           "(3, 'فرع', 'North', 0, 0)");
  to->session().item("P1", "Panadol");
  to->session().item("P'2", "Brufen");
  ASSERT_TRUE(s.stock().DoOuTfrxomStock("3", "P1", 0, 0, 1, C("1"), C("2.5")));
  ASSERT_TRUE(s.stock().DoReserveStock("3", "P'2", 7, 20261231, 1, C("1"), C("1")));
  s.exec("DELETE FROM Items_stock WHERE Store_id = 3 AND Item_id = 'P1'");
  s.exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in) VALUES (3, 'P1', 1, 0, 3)");
  s.exec("UPDATE Items_stock SET Qty_in = 9 WHERE Store_id = 4");

  TExpVoucher exp;
  int position = 0;
  const std::string xml = exp.Item_Stock_Log_Changes_Export(s.ado(), 3, position);
  ASSERT_EQ(exp.ErrorMsg, "");
  EXPECT_EQ(position, s.scalar("SELECT Max(Seq_Id) FROM Items_Stock_Log WHERE Store_Id = 3").AsInteger());
  TImportVoucher imp;
  ASSERT_TRUE(imp.Items_Stock_Log_Changes_Import(to->ado(), xml)) << imp.ErrorMsg;
  EXPECT_EQ(Stock(*to, 3), Stock(s, 3));
  EXPECT_EQ(Stock(*to, 4), "");
  EXPECT_EQ(Option(*to, "Items_Stock_Log_P_ID_3"), std::to_string(position) + "\n");

  ASSERT_TRUE(imp.Items_Stock_Log_Changes_Import(to->ado(), xml)) << imp.ErrorMsg;
  EXPECT_EQ(Stock(*to, 3), Stock(s, 3));
}

// A branch deleted a unit and an item it did not use; the main stock still changes them. A
// change carrying the whole record (a unit) makes it again as the main stock has it; a change
// of an item, whose units, prices and barcodes no change carries, is refused naming the item
// and the way out, and the way out brings the item whole.
TEST_P(ChangeLogs, ChangesOfRecordsTheBranchDeletedAreTakenOrNamed) {
  Side& main = *from;
  Side& branch = *to;
  main.exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'شريط', 'Strip')");
  main.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date, Is_asm, Can_buy, Can_sell) VALUES "
            "('P1', 'بانادول', 'Panadol', 1, 0, 0, 1, 1), ('P2', 'بروفين', 'Brufen', 2, 0, 0, 1, 1)");
  main.exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('P2', 2, 1, 3, 5)");
  TExpVoucher exp;
  int position = 0;
  TImportVoucher imp;
  ASSERT_TRUE(imp.Item_Log_Changes_Import(branch.ado(), exp.Item_Log_Changes_Export(main.ado(), position)))
      << imp.ErrorMsg;
  // Unused at the branch: deleted there (the item's unit row with it).
  branch.exec("DELETE FROM Items_units WHERE Item_id = 'P2'");
  branch.exec("DELETE FROM Items WHERE Item_id = 'P2'");
  branch.exec("DELETE FROM LUnit WHERE Item_id = 2");

  // The main stock renames the unit: the update carries the whole unit.
  main.exec("UPDATE LUnit SET Name_e = 'Strips' WHERE Item_id = 2");
  int next = position;
  ASSERT_TRUE(imp.Item_Log_Changes_Import(branch.ado(), exp.Item_Log_Changes_Export(main.ado(), next))) << imp.ErrorMsg;
  EXPECT_EQ(branch.rows("SELECT Item_id, Name_e FROM LUnit ORDER BY Item_id"), "1|Box\n2|Strips\n");

  // The item is renamed, then its price and barcodes change: nothing of it is taken half.
  main.exec("UPDATE Items SET Name_e = 'Brufen 400' WHERE Item_id = 'P2'");
  main.exec("UPDATE Items_units SET Price = 6 WHERE Item_id = 'P2' AND Unit_id = 2");
  main.exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('P2', '6224')");
  const std::string kept = ItemTables(branch) + Option(branch, "Items_Log_P_ID");
  int from = next;
  EXPECT_FALSE(imp.Item_Log_Changes_Import(branch.ado(), exp.Item_Log_Changes_Export(main.ado(), from)));
  EXPECT_EQ(imp.ErrorMsg,
            "Items (row 1): The item 'P2' was deleted here, so the whole package was refused and nothing was changed. "
            "Use \"Download all items data\" first, then the updates go.");
  EXPECT_EQ(ItemTables(branch) + Option(branch, "Items_Log_P_ID"), kept);

  // The way out: all items data brings the item whole, and the updates go on from there.
  int t = 0, d = 0;
  ASSERT_TRUE(imp.Items_Data_Import_All(branch.ado(), exp.Items_Export_Rec_gen(main.ado(), t, d))) << imp.ErrorMsg;
  EXPECT_EQ(ItemTables(branch), ItemTables(main));
  EXPECT_EQ(branch.rows("SELECT i.Name_e, u.Price, b.BarCode FROM Items i JOIN Items_units u ON u.Item_id = i.Item_id "
                        "JOIN Items_Barcode b ON b.Item_ID = i.Item_id WHERE i.Item_id = 'P2'"),
            "Brufen 400|6|6224\n");
  main.exec("UPDATE Items_units SET Price = 7 WHERE Item_id = 'P2' AND Unit_id = 2");
  next = std::stoi(Option(branch, "Items_Log_P_ID"));
  ASSERT_TRUE(imp.Item_Log_Changes_Import(branch.ado(), exp.Item_Log_Changes_Export(main.ado(), next))) << imp.ErrorMsg;
  EXPECT_EQ(ItemTables(branch), ItemTables(main));
  ExpectBooksBalance(branch.conn());

  // Deleted again at the branch; now the main stock only adds a row naming them.
  branch.exec("DELETE FROM Items_Barcode WHERE Item_ID = 'P2'");
  branch.exec("DELETE FROM Items_units WHERE Item_id = 'P2'");
  branch.exec("DELETE FROM Items WHERE Item_id = 'P2'");
  branch.exec("DELETE FROM LUnit WHERE Item_id = 2");
  const std::string held = ItemTables(branch) + Option(branch, "Items_Log_P_ID");
  struct Case {
    const char* change;
    std::string refusal;
  };
  const Case cases[] = {
      {"INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('P1', 2, 12, 0, 0)",
       "Item units (row 1): The unit '2' was deleted here, so the whole package was refused and nothing was "
       "changed. Use \"Download all items data\" first, then the updates go."},
      {"INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('P2', '6225')",
       "Item barcodes (row 1): The item 'P2' was deleted here, so the whole package was refused and nothing was "
       "changed. Use \"Download all items data\" first, then the updates go."},
  };
  for (const Case& c : cases) {
    main.exec(c.change);
    int from = next;
    const std::string xml = exp.Item_Log_Changes_Export(main.ado(), from);
    EXPECT_FALSE(imp.Item_Log_Changes_Import(branch.ado(), xml));
    EXPECT_EQ(imp.ErrorMsg, c.refusal);
    EXPECT_EQ(ItemTables(branch) + Option(branch, "Items_Log_P_ID"), held);
    // The next case sends only its own change.
    next = static_cast<int>(main.scalar("SELECT Max(Seq_Id) FROM Items_Log").AsInteger());
  }
}

// Two users save at once where the log is written: on PostgreSQL one save is held open
// while a later one commits and is taken, then the first commits. Every change arrives once,
// in both directions: item changes from the main stock, a store's stock changes (and its
// whole stock) from a branch. On SQLite a save holds the write lock, so the later one waits
// for it; the same steps run in the order that allows.
TEST_P(ChangeLogs, ASaveStillOpenWhenALaterOneIsTakenArrivesOnceBothWays) {
  const bool pg = from->kind() == db::Kind::Postgres;
  Side& main = *from;
  Side& branch = *to;
  main.exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box')");
  main.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date, Is_asm, Can_buy, Can_sell) VALUES "
            "('I40', 'أ40', 'I40', 1, 0, 0, 1, 1), ('I41', 'أ41', 'I41', 1, 0, 0, 1, 1)");
  main.exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('I40', 1, 1, 3, 4.15), "
            "('I41', 1, 1, 2, 5)");
  TExpVoucher exp;
  TImportVoucher imp;
  int position = 0;
  ASSERT_TRUE(imp.Item_Log_Changes_Import(branch.ado(), exp.Item_Log_Changes_Export(main.ado(), position)))
      << imp.ErrorMsg;
  ASSERT_EQ(ItemTables(branch), ItemTables(main));

  // Main stock -> branch: a price of I40 is being saved while a rename of I41 commits.
  auto clerk = main.database().connect();
  const char* price = "UPDATE Items_units SET Price = 42.42 WHERE Item_id = 'I40' AND Unit_id = 1";
  if (pg) {
    ASSERT_TRUE(clerk->beginUnit());
    ASSERT_TRUE(clerk->exec(price).ok) << clerk->lastError();
  } else {
    main.exec(price);
  }
  main.exec("UPDATE Items SET Name_e = 'I41 renamed' WHERE Item_id = 'I41'");
  int next = position;
  const std::string first = exp.Item_Log_Changes_Export(main.ado(), next);
  ASSERT_TRUE(imp.Item_Log_Changes_Import(branch.ado(), first)) << imp.ErrorMsg;
  EXPECT_EQ(branch.rows("SELECT Name_e FROM Items WHERE Item_id = 'I41'"), "I41 renamed\n");
  EXPECT_EQ(branch.rows("SELECT Price FROM Items_units WHERE Item_id = 'I40'"), pg ? "4.15\n" : "42.42\n");
  if (pg) {
    ASSERT_TRUE(clerk->commit()) << clerk->lastError();
  }
  int after = next;
  const std::string second = exp.Item_Log_Changes_Export(main.ado(), after);
  ASSERT_TRUE(imp.Item_Log_Changes_Import(branch.ado(), second)) << imp.ErrorMsg;
  EXPECT_EQ(branch.rows("SELECT Price FROM Items_units WHERE Item_id = 'I40'"), "42.42\n");
  EXPECT_EQ(ItemTables(branch), ItemTables(main));
  // Nothing is left, and nothing taken comes again.
  int last = after;
  EXPECT_EQ(exp.Item_Log_Changes_Export(main.ado(), last), "");
  const long long logged = branch.scalar("SELECT Count(*) FROM Items_Log").AsInteger();
  ASSERT_TRUE(imp.Item_Log_Changes_Import(branch.ado(), first)) << imp.ErrorMsg;
  ASSERT_TRUE(imp.Item_Log_Changes_Import(branch.ado(), second)) << imp.ErrorMsg;
  EXPECT_EQ(branch.scalar("SELECT Count(*) FROM Items_Log").AsInteger(), logged);
  EXPECT_EQ(ItemTables(branch), ItemTables(main));
  ExpectBooksBalance(main.conn());
  ExpectBooksBalance(branch.conn());

  // Branch -> main stock: the first side is now a branch whose store 3 sends its stock.
  Side& shop = *from;
  Side& head = *to;
  head.holds({3}, {});
  shop.holds({3}, {});
  shop.exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) VALUES "
            "(3, 'I40', 0, 0, 10, 0, 0), (3, 'I41', 0, 0, 20, 0, 0)");
  // The whole stock is read while a sale of I40 is still open; the sale commits after.
  const char* sale40 = "UPDATE Items_stock SET Qty_out = Qty_out + 1 WHERE Store_id = 3 AND Item_id = 'I40'";
  const char* sale41 = "UPDATE Items_stock SET Qty_out = Qty_out + 2 WHERE Store_id = 3 AND Item_id = 'I41'";
  // The sale of I40 left open on PostgreSQL (on SQLite, one writer at a time, it commits
  // first), then the sale of I41 committed.
  const auto sellBoth = [&] {
    if (pg) {
      ASSERT_TRUE(clerk->beginUnit());
      ASSERT_TRUE(clerk->exec(sale40).ok) << clerk->lastError();
    } else {
      shop.exec(sale40);
    }
    shop.exec(sale41);
  };
  sellBoth();
  int stockPosition = 0;
  const std::string whole = exp.ItemsStock_Export_Rec_gen(shop.ado(), 3, stockPosition);
  ASSERT_EQ(exp.ErrorMsg, "");
  ASSERT_TRUE(imp.ItemsStock_Import_Rec_gen(head.ado(), whole)) << imp.ErrorMsg;
  EXPECT_EQ(Stock(head, 3), pg ? "I40|0|0|10|0|0\nI41|0|0|20|2|0\n" : "I40|0|0|10|1|0\nI41|0|0|20|2|0\n");
  if (pg) {
    ASSERT_TRUE(clerk->commit()) << clerk->lastError();
  }
  int p = stockPosition;
  ASSERT_TRUE(imp.Items_Stock_Log_Changes_Import(head.ado(), exp.Item_Stock_Log_Changes_Export(shop.ado(), 3, p)))
      << imp.ErrorMsg;
  EXPECT_EQ(Stock(head, 3), "I40|0|0|10|1|0\nI41|0|0|20|2|0\n");

  // Then stock changes alone: a sale of I40 held open while one of I41 is taken.
  sellBoth();
  ASSERT_TRUE(imp.Items_Stock_Log_Changes_Import(head.ado(), exp.Item_Stock_Log_Changes_Export(shop.ado(), 3, p)))
      << imp.ErrorMsg;
  EXPECT_EQ(Stock(head, 3), pg ? "I40|0|0|10|1|0\nI41|0|0|20|4|0\n" : "I40|0|0|10|2|0\nI41|0|0|20|4|0\n");
  if (pg) {
    ASSERT_TRUE(clerk->commit()) << clerk->lastError();
  }
  ASSERT_TRUE(imp.Items_Stock_Log_Changes_Import(head.ado(), exp.Item_Stock_Log_Changes_Export(shop.ado(), 3, p)))
      << imp.ErrorMsg;
  EXPECT_EQ(Stock(head, 3), "I40|0|0|10|2|0\nI41|0|0|20|4|0\n");
  EXPECT_EQ(Stock(head, 3), Stock(shop, 3));
  int none = p;
  EXPECT_EQ(exp.Item_Stock_Log_Changes_Export(shop.ado(), 3, none), "");
  EXPECT_EQ(Option(head, "Items_Stock_Log_P_ID_3"), std::to_string(p) + "\n");
}

EXCHANGE_DIRECTIONS(ChangeLogs);

class ChangeLogReader : public OneSide {};

TEST_P(ChangeLogReader, AStatementOutsideTheGrammarRefusesTheWholePackage) {
  side->exec("INSERT INTO secUsers (User_id, User_name, User_pass) VALUES (1, 'Admin', 'secret')");
  side->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in) VALUES (4, 'P1', 0, 0, 8)");
  const std::string goodItem =
      "<R R_P_ID=\"10\" SQL_Batch=\"INSERT INTO LUnit (Item_id, Name_e, Name_a) VALUES (1, 'Box', 'علبة')\"/>";
  const std::string goodStock =
      "<R P_ID=\"10\" SQL_Batch=\"INSERT INTO Items_stock (Item_id, Store_id, Batch_id, Exp_date, Qty_in, Qty_out, "
      "Qty_book) VALUES ('P2', 3, 0, 0, 5, 0, 0)\"/>";
  struct Case {
    const char* name;
    bool stock;
    std::string rows;
  };
  const Case cases[] = {
      {"drop", false, goodItem + "<R R_P_ID=\"11\" SQL_Batch=\"DROP TABLE Items\"/>"},
      {"users", false, goodItem + "<R R_P_ID=\"11\" SQL_Batch=\"UPDATE secUsers SET User_pass = 'x' WHERE User_id = 1\"/>"},
      {"two statements", false,
       goodItem + "<R R_P_ID=\"11\" SQL_Batch=\"DELETE FROM LUnit WHERE Item_id = 1; DELETE FROM secUsers\"/>"},
      {"another store", true,
       goodStock + "<R P_ID=\"11\" SQL_Batch=\"UPDATE Items_stock SET Qty_in = 0, Qty_out = 0, Qty_book = 0 WHERE "
                   "Item_id = 'P1' AND Store_id = 4 AND Batch_id = 0 AND Exp_date = 0\"/>"},
      {"moved to another store", true,
       goodStock + "<R P_ID=\"11\" SQL_Batch=\"UPDATE Items_stock SET Qty_in = 5, Qty_out = 0, Qty_book = 0, "
                   "Store_id = 4 WHERE Item_id = 'P2' AND Store_id = 3 AND Batch_id = 0 AND Exp_date = 0\"/>"},
      {"item change in a stock package", true,
       goodStock + "<R P_ID=\"11\" SQL_Batch=\"DELETE FROM LUnit WHERE Item_id = 1\"/>"},
      {"out of order", false,
       goodItem + "<R R_P_ID=\"9\" SQL_Batch=\"UPDATE LUnit SET Name_e = 'B', Name_a = 'ب' WHERE Item_id = 1\"/>"},
  };
  const std::string before = side->rows("SELECT * FROM LUnit") + side->rows("SELECT * FROM Items_stock") +
                             side->rows("SELECT User_id, User_pass FROM secUsers") + side->rows("SELECT * FROM Options");
  for (const Case& c : cases) {
    TImportVoucher imp;
    const bool ok = c.stock ? imp.Items_Stock_Log_Changes_Import(
                                  side->ado(), "<Item_Stock_Log_Changes_Export Store_Id=\"3\">" + c.rows +
                                                   "</Item_Stock_Log_Changes_Export>")
                            : imp.Item_Log_Changes_Import(
                                  side->ado(), "<Item_Log_Changes_Export>" + c.rows + "</Item_Log_Changes_Export>");
    EXPECT_FALSE(ok) << c.name;
    EXPECT_NE(imp.ErrorMsg, "") << c.name;
    EXPECT_EQ(side->rows("SELECT * FROM LUnit") + side->rows("SELECT * FROM Items_stock") +
                  side->rows("SELECT User_id, User_pass FROM secUsers") + side->rows("SELECT * FROM Options"),
              before)
        << c.name;
  }
  EXPECT_EQ(side->rows("SELECT Count(*) FROM Items"), "0\n");
}

TEST_P(ChangeLogReader, ThePositionIsTheLastChangeReceived) {
  TImportVoucher imp;
  ASSERT_TRUE(imp.Item_Log_Changes_Import(
      side->ado(),
      "<Item_Log_Changes_Export>"
      "<R R_P_ID=\"56\" SQL_Batch=\"INSERT INTO LUnit (Item_id, Name_e, Name_a) VALUES (9, 'Box', 'علبة')\"/>"
      "<R R_P_ID=\"57\" SQL_Batch=\"UPDATE LUnit SET Name_e = 'Boxes', Name_a = 'علب' WHERE Item_id = 9\"/>"
      "</Item_Log_Changes_Export>"))
      << imp.ErrorMsg;
  EXPECT_EQ(Option(*side, "Items_Log_P_ID"), "57\n");
  EXPECT_EQ(side->rows("SELECT Item_id, Name_e FROM LUnit"), "9|Boxes\n");
  // A later package that repeats 57 applies only what follows it.
  ASSERT_TRUE(imp.Item_Log_Changes_Import(
      side->ado(),
      "<Item_Log_Changes_Export>"
      "<R R_P_ID=\"57\" SQL_Batch=\"UPDATE LUnit SET Name_e = 'Old', Name_a = 'ق' WHERE Item_id = 9\"/>"
      "<R R_P_ID=\"60\" SQL_Batch=\"INSERT INTO LUnit (Item_id, Name_e, Name_a) VALUES (10, 'Can', 'علبة2')\"/>"
      "</Item_Log_Changes_Export>"))
      << imp.ErrorMsg;
  EXPECT_EQ(side->rows("SELECT Item_id, Name_e FROM LUnit ORDER BY Item_id"), "9|Boxes\n10|Can\n");
  EXPECT_EQ(Option(*side, "Items_Log_P_ID"), "60\n");
}

EXCHANGE_ENGINES(ChangeLogReader);

}  // namespace
}  // namespace exchangetest
