// Item changes written a few changes a slice: another user's saves go through between two
// slices, a download cut between two slices keeps its position at a slice's end (before a
// deletion still waiting for its item's) and run again completes it exactly, and a change
// refused in a later slice keeps the slices before it. The main stock and the branch run on
// different engines, both ways round.
#include <stdexcept>
#include <utility>

#include "ExchangeFixture.h"
#include "foundation/routines/LanguageScope.h"
#include "engines/stock/DocumentPosting.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/LongTask.h"
#include "support/ExpectBooksBalance.h"
#include "support/SaveBesideTask.h"

namespace exchangetest {
namespace {

// The item tables, without the rows of the items in `kept`.
std::string ItemTables(Side& s, const std::string& kept = "''") {
  const std::string notKept = " WHERE Item_id NOT IN (" + kept + ")";
  return s.rows("SELECT Item_id, Name_a, Name_e FROM LUnit ORDER BY Item_id") + "--\n" +
         s.rows("SELECT Item_id, Name_a, Name_e, Unit_id FROM Items" + notKept + " ORDER BY Item_id") + "--\n" +
         s.rows("SELECT Item_ID, BarCode FROM Items_Barcode WHERE Item_ID NOT IN (" + kept + ") ORDER BY BarCode") +
         "--\n" + s.rows("SELECT Item_id, Unit_id, Qty, Cost, Price FROM Items_units" + notKept +
                         " ORDER BY Item_id, Unit_id");
}

constexpr const char* kD1Kept = "The main stock deleted the item 'D1'; it stays here because it is used by the stock.";

std::string Position(Side& s) {
  return s.rows("SELECT Option_data FROM Options WHERE User_id = -1 AND Option_name = 'Items_Log_P_ID'");
}

class ItemChangeSlices : public TwoSides {
 protected:
  Side& main() { return *from; }
  Side& branch() { return *to; }

  void SetUp() override {
    TwoSides::SetUp();
    if (!from || !to) GTEST_SKIP();
    Side& m = main();
    m.exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'شريط', 'Strip')");
    for (int i = 1; i <= 12; ++i) {
      const std::string id = "A" + std::to_string(i);
      m.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES (?, ?, ?, 1)", {id, "صنف " + id, "Item " + id});
    }
    m.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('D1', 'دال', 'Dee', 1), ('V1', 'في', 'Vee', 1)");
    m.exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) SELECT Item_id, 1, 1, 1, 2 FROM Items");
    m.exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('D1', 2, 10, 9, 15), "
           "('V1', 2, 10, 9, 15)");
    m.exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('D1', '6201'), ('V1', '6202')");
    TExpVoucher exp;
    TImportVoucher imp;
    int t = 0, d = 0;
    itemsBefore = exp.Items_Export_Rec_gen(m.ado(), t, d);
    ASSERT_TRUE(imp.Items_Data_Import_All(branch().ado(), itemsBefore)) << imp.ErrorMsg;
    // The branch holds stock of D1 and A1, D1's in its strip.
    branch().holds({1}, {});
    ASSERT_TRUE(stocktest::PostDocument(branch().session(),
                                        stocktest::Doc{1, 1, 1, 20240301, {{"D1", 0, C("10"), {}}, {"A1", 0, C("5"), {}}}}))
        << branch().stock().ErrorMsg;
    branch().exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date) VALUES (1, 1, 20240302)");
    branch().exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Qty, Unit_id, Unit_qty) "
                  "VALUES (1, 1, 'D1', 0, 0, 1, 2, 10)");

    // The main stock's month, 22 changes: D1's and V1's own rows go first, then a price
    // rise of every item, then D1 and V1 themselves, then a new item.
    for (const char* item : {"D1", "V1"}) {
      m.exec("DELETE FROM Items_Barcode WHERE Item_ID = ?", {item});
      m.exec("DELETE FROM Items_units WHERE Item_id = ?", {item});
    }
    m.exec("UPDATE Items_units SET Price = Price + 1");
    m.exec("DELETE FROM Items WHERE Item_id IN ('D1', 'V1')");
    m.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('N1', 'نون', 'En', 2)");
    m.exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('N1', 2, 1, 3, 4)");
    TExpVoucher changes;
    int from = std::stoi(Position(branch()));
    package = changes.Item_Log_Changes_Export(m.ado(), from);
    ASSERT_EQ(changes.ErrorMsg, "");
    last = from;
    firstRemoval = m.scalar("SELECT Min(Seq_Id) FROM Items_Log WHERE SQL_Batch LIKE 'DELETE FROM Items_Barcode%'").AsInteger();
    itemsRemoved = m.scalar("SELECT Min(Seq_Id) FROM Items_Log WHERE SQL_Batch LIKE 'DELETE FROM Items %'").AsInteger();
    ASSERT_EQ(m.scalar("SELECT Count(*) FROM Items_Log WHERE Seq_Id >= ?", {firstRemoval}).AsInteger(), 22);
  }
  void TearDown() override {
    db::SetSliceRows(0);
    db::SetBetweenSlicesHook(nullptr);
  }

  // A rule of the branch's own: no unit of the new item N1 (a database refusal of its own).
  void NoUnitOfN1() {
    if (branch().kind() == db::Kind::Sqlite)
      branch().exec("CREATE TRIGGER no_n1 BEFORE INSERT ON Items_units WHEN NEW.Item_id = 'N1' "
                    "BEGIN SELECT RAISE(ABORT, 'N1 is not sold here'); END");
    else {
      branch().exec("CREATE FUNCTION no_n1() RETURNS trigger AS $$ BEGIN IF NEW.Item_id = 'N1' THEN RAISE EXCEPTION "
                    "'N1 is not sold here'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
      branch().exec("CREATE TRIGGER no_n1 BEFORE INSERT ON Items_units FOR EACH ROW EXECUTE FUNCTION no_n1()");
    }
  }
  void UnitsOfN1Again() { branch().exec(branch().kind() == db::Kind::Sqlite ? "DROP TRIGGER no_n1" : "DROP TRIGGER no_n1 ON Items_units"); }

  // What the branch holds after the month: the main stock's items, and D1 kept (its stock
  // and its sheet line name it) with its own rows.
  void ExpectTheMonthTaken() {
    EXPECT_EQ(ItemTables(branch(), "'D1'"), ItemTables(main(), "'D1'"));
    EXPECT_EQ(branch().rows("SELECT Unit_id, Price FROM Items_units WHERE Item_id = 'D1' ORDER BY Unit_id") +
                  branch().rows("SELECT BarCode FROM Items_Barcode WHERE Item_ID = 'D1'"),
              "1|2\n2|15\n6201\n");
    EXPECT_EQ(branch().rows("SELECT Item_id FROM Items WHERE Item_id IN ('D1', 'V1')"), "D1\n");
    EXPECT_EQ(Position(branch()), std::to_string(last) + "\n");
    ExpectBooksBalance(branch().conn());
  }

  std::string package;
  std::string itemsBefore;  // all items data before the month, as a file kept from then holds it
  long long last = 0, firstRemoval = 0, itemsRemoved = 0;
};

TEST_P(ItemChangeSlices, ManyChangesGoInSlicesWhileAnotherUserSaves) {
  BooksKept books;
  books.Start(branch().session());
  stocktest::StockSession other(branch().database());
  db::SetSliceRows(4);  // 22 changes: 6 slices
  int between = 0;
  std::vector<long long> positions;
  db::SetBetweenSlicesHook([&] {
    ++between;
    EXPECT_FALSE(branch().conn().inUnitOfWork()) << "a slice's unit ends before the next begins";
    positions.push_back(std::stoll(Position(branch())));
    // A purchase of 1 A1 by another user goes through at once: had the download kept one
    // unit (SQLite: the write lock), it would wait out this limit and be refused.
    db::ScopedAnswerLimit beside(testlimits::SaveBesideTask());
    EXPECT_TRUE(stocktest::PostDocument(other, {1, 1, 100 + between, 20240310, {{"A1", 0, C("1"), {}}}}));
  });
  TImportVoucher imp;
  ASSERT_TRUE(imp.Item_Log_Changes_Import(branch().ado(), package)) << imp.ErrorMsg;
  EXPECT_EQ(between, 5);
  // Each slice's position is its last change, except while D1's and V1's own rows wait for
  // their items' deletion (from the first change to the 20th): then it stays before them.
  const long long before = firstRemoval - 1;
  EXPECT_EQ(positions, (std::vector<long long>{before, before, before, before, itemsRemoved + 1}));
  ExpectTheMonthTaken();
  EXPECT_EQ(imp.Notice,
            "The main stock deleted the item 'D1'; it stays here because it is used by the stock.");
  EXPECT_EQ(branch().rows("SELECT Qty_in FROM Items_stock WHERE Store_id = 1 AND Item_id = 'A1'"), "10\n")
      << "5 received before, and a purchase of 1 between each two of the 6 slices";
  books.Check();
}

// A download stopped between two slices (the server stopped) keeps what its slices wrote and
// a position at a slice's end; run again, it goes on from there. Here every run is cut after
// its first slice, until one completes: the changes each run applied are not applied again,
// and the deletions that waited across the cuts keep what the branch's rows name.
TEST_P(ItemChangeSlices, ADownloadCutAfterEverySliceCompletesExactlyWhenRunAgain) {
  db::SetSliceRows(3);
  db::SetBetweenSlicesHook([] { throw std::runtime_error("the server stopped"); });
  int runs = 0;
  for (bool done = false; !done && runs < 40; ++runs) {
    TImportVoucher imp;
    try {
      done = imp.Item_Log_Changes_Import(branch().ado(), package);
      ASSERT_TRUE(done) << imp.ErrorMsg;
    } catch (const std::runtime_error&) {
      // Cut: the position is never past a deletion whose item's deletion has not come.
      const long long at = std::stoll(Position(branch()));
      const bool waiting = branch().scalar("SELECT Count(*) FROM Items WHERE Item_id = 'V1'").AsInteger() != 0;
      if (waiting) {
        EXPECT_LT(at, firstRemoval) << "run " << runs;
      }
      EXPECT_FALSE(branch().conn().inUnitOfWork());
    }
  }
  // 22 changes, 3 a slice: the 8th run completes.
  EXPECT_EQ(runs, 8);
  ExpectTheMonthTaken();
  // Run again when complete: nothing is applied twice.
  TImportVoucher imp;
  db::SetBetweenSlicesHook(nullptr);
  ASSERT_TRUE(imp.Item_Log_Changes_Import(branch().ado(), package)) << imp.ErrorMsg;
  ExpectTheMonthTaken();
}

// A download cut after it applied changes past a deletion still waiting keeps its position
// before that deletion. All items data of that very position (a file kept from then) takes the
// items back to it: run again, the download applies again every change after the position,
// those the cut run had applied among them.
TEST_P(ItemChangeSlices, AllItemsDataAtTheCutPositionTakesBackWhatTheCutRunApplied) {
  db::SetSliceRows(4);
  int between = 0;
  db::SetBetweenSlicesHook([&] {
    if (++between == 2) throw std::runtime_error("the server stopped");
  });
  TImportVoucher cut;
  EXPECT_THROW(cut.Item_Log_Changes_Import(branch().ado(), package), std::runtime_error);
  db::SetBetweenSlicesHook(nullptr);
  // The second slice raised the first two prices of the rise; D1's and V1's rows still wait.
  const std::string raised = "SELECT Count(*) FROM Items_units WHERE Item_id LIKE 'A%' AND Price = 3";
  ASSERT_EQ(branch().rows(raised), "2\n");
  ASSERT_EQ(Position(branch()), std::to_string(firstRemoval - 1) + "\n");
  TImportVoucher all;
  ASSERT_TRUE(all.Items_Data_Import_All(branch().ado(), itemsBefore)) << all.ErrorMsg;
  EXPECT_EQ(branch().rows(raised), "0\n");
  TImportVoucher again;
  ASSERT_TRUE(again.Item_Log_Changes_Import(branch().ado(), package)) << again.ErrorMsg;
  ExpectTheMonthTaken();
}

// A change refused in a later slice (an item the branch deleted, still changed at the main
// stock): the slices before stay, the user reads which record and the way out, and the
// position is the last slice's.
TEST_P(ItemChangeSlices, AChangeRefusedInALaterSliceKeepsTheSlicesBefore) {
  branch().exec("DELETE FROM Items_units WHERE Item_id = 'A9'");
  branch().exec("DELETE FROM Items WHERE Item_id = 'A9'");
  db::SetSliceRows(4);
  TImportVoucher imp;
  EXPECT_FALSE(imp.Item_Log_Changes_Import(branch().ado(), package));
  EXPECT_NE(imp.ErrorMsg.find("The item 'A9' was deleted here, so the download stopped at this change; the changes "
                              "taken before it stay. Use \"Download all items data\" first, then the updates go."),
            std::string::npos)
      << imp.ErrorMsg;
  EXPECT_EQ(branch().rows("SELECT Price FROM Items_units WHERE Item_id = 'A1'"), "3\n") << "an earlier slice's change";
  ExpectBooksBalance(branch().conn());
}

// A change the branch's database itself will not take (here a rule of its own on the new
// item N1's unit) is said by the record it changes and its row in the package, with the way
// out, in either language; in a later slice the slices before it stay.
TEST_P(ItemChangeSlices, AChangeTheDatabaseRefusesIsSaidByItsRecord) {
  NoUnitOfN1();
  const std::string before = ItemTables(branch());
  TImportVoucher imp;
  EXPECT_FALSE(imp.Item_Log_Changes_Import(branch().ado(), package));
  EXPECT_NE(imp.ErrorMsg.find("The database did not take the change of the item's unit 'N1', '2' (row 22 of the "
                              "package), so the whole package was refused and nothing was changed. Use \"Download "
                              "all items data\" first, then the updates go."),
            std::string::npos)
      << imp.ErrorMsg;
  EXPECT_EQ(ItemTables(branch()), before);
  {
    TLanguageScope arabic(true);
    TImportVoucher again;
    EXPECT_FALSE(again.Item_Log_Changes_Import(branch().ado(), package));
    EXPECT_NE(again.ErrorMsg.find("لم تقبل قاعدة البيانات تغيير وحدة الصنف «N1»، «2» (السطر 22 في الحزمة)"),
              std::string::npos)
        << again.ErrorMsg;
  }
  db::SetSliceRows(4);
  TImportVoucher sliced;
  EXPECT_FALSE(sliced.Item_Log_Changes_Import(branch().ado(), package));
  EXPECT_NE(sliced.ErrorMsg.find("(row 22 of the package), so the download stopped at this change; the changes "
                                 "taken before it stay."),
            std::string::npos)
      << sliced.ErrorMsg;
  // A slice before it kept D1, noted so that no later download says it again: said now.
  EXPECT_NE(sliced.ErrorMsg.find(kD1Kept), std::string::npos) << sliced.ErrorMsg;
  UnitsOfN1Again();
  TImportVoucher rest;
  ASSERT_TRUE(rest.Item_Log_Changes_Import(branch().ado(), package)) << rest.ErrorMsg;
  EXPECT_EQ(rest.Notice, "");
  ExpectTheMonthTaken();
  EXPECT_EQ(branch().rows("SELECT Price FROM Items_units WHERE Item_id = 'A1'"), "3\n") << "an earlier slice's change";
  ExpectBooksBalance(branch().conn());
}

// All items data refused in a later slice (the branch's own rule on N1's unit) keeps the
// slices before it and says with the refusal what they kept (D1, deleted at the main stock);
// taken again, it completes without saying it twice.
TEST_P(ItemChangeSlices, AllItemsDataRefusedInALaterSliceSaysWhatTheSlicesBeforeKept) {
  NoUnitOfN1();
  TExpVoucher exp;
  int t = 0, d = 0;
  const std::string all = exp.Items_Export_Rec_gen(main().ado(), t, d);
  db::SetSliceRows(4);
  TImportVoucher imp;
  EXPECT_FALSE(imp.Items_Data_Import_All(branch().ado(), all));
  EXPECT_NE(imp.ErrorMsg.find("The database did not take the item units data of the package, so the download "
                              "stopped part way; what was written before stays. Download all items data again to "
                              "complete it."),
            std::string::npos)
      << imp.ErrorMsg;
  EXPECT_NE(imp.ErrorMsg.find(kD1Kept), std::string::npos) << imp.ErrorMsg;
  UnitsOfN1Again();
  TImportVoucher again;
  ASSERT_TRUE(again.Items_Data_Import_All(branch().ado(), all)) << again.ErrorMsg;
  EXPECT_EQ(again.Notice, "");
  ExpectTheMonthTaken();
}

// All items data taken by another user between two slices moves the position: the changes,
// older than what it wrote, stop rather than go over it.
TEST_P(ItemChangeSlices, ItemsDataTakenMeanwhileStopsTheDownload) {
  stocktest::StockSession other(branch().database());
  bool taken = false;
  db::SetSliceRows(4);
  db::SetBetweenSlicesHook([&] {
    if (std::exchange(taken, true)) return;
    TExpVoucher exp;
    TImportVoucher imp;
    int t = 0, d = 0;
    EXPECT_TRUE(imp.Items_Data_Import_All(other.ado, exp.Items_Export_Rec_gen(main().ado(), t, d))) << imp.ErrorMsg;
  });
  TImportVoucher imp;
  EXPECT_FALSE(imp.Item_Log_Changes_Import(branch().ado(), package));
  EXPECT_EQ(imp.ErrorMsg,
            "Other items data was taken here while these changes were being written, so the download stopped; what "
            "was written before stays. Download the items data updates again to complete it.");
  EXPECT_EQ(Position(branch()), std::to_string(last) + "\n");
  EXPECT_EQ(ItemTables(branch(), "'D1'"), ItemTables(main(), "'D1'"));
  ExpectBooksBalance(branch().conn());
}

EXCHANGE_DIRECTIONS(ItemChangeSlices);

}  // namespace
}  // namespace exchangetest
