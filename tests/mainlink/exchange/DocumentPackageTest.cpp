// The document packages: lacking requests, stock vouchers and transfers.
#include <atomic>
#include <chrono>
#include <thread>

#include "ExchangeFixture.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"

namespace exchangetest {
namespace {

using stocktest::LedgerRow;
using stocktest::StockRow;

// The fixed sort order lets the rows be compared as one text; the expected strings below follow
// these columns left to right.
const char* kHeaders =
    "SELECT Store_id, Trans_type, Trans_ID, TStore_id, Trans_date, User_id FROM Trans_a "
    "ORDER BY Trans_type, Trans_ID";
// Qty_in comes last, beside Qty and Unit_qty earlier in the row, so a test can see both the amount
// as written and the amount in base units: 2 of a 12-unit pack reads 24 there.
const char* kLines =
    "SELECT Trans_type, Trans_id, Store_id, Row_id, Item_id, Batch_id, Exp_date, Qty, Unit_id, Unit_qty, Cost, "
    "Price, Trans_date, Qty_in FROM Trans_b ORDER BY Trans_type, Trans_id, Row_id";

// Outlays of store 3: 12 and 15 open, 13 deleted, 14 carried forward.
void SeedOutlays(Side& s) {
  // Voucher 16 is open like 12 and 15 but belongs to store 4, so it checks the store filter. The
  // doubled quotes put real apostrophes into the remark, which the package text has to survive.
  s.exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Remarks, Deleted, Posted) VALUES "
         "(3, 2, 12, 20250314, 'نقل ''أ''', 0, 0), (3, 2, 13, 20250315, NULL, 1, 0), "
         "(3, 2, 14, 20250316, NULL, 0, 1), (3, 2, 15, 20250402, NULL, 0, 0), (4, 2, 16, 20250402, NULL, 0, 0)");
  // The lines that must stay behind carry 100, 200 and 300, so one that slipped through would show
  // at once in P1's stock. Those that go give P1 2 * 12 + 1 = 25 base units and P'2 3.5.
  s.exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, "
         "Qty, Cost, Price, Trans_date) VALUES "
         "(3, 2, 12, 1, 'P1', 7, 20261231, 2, 12, 2, 2.5, 3, 20250314), "
         "(3, 2, 12, 2, 'P''2', 0, 0, 1, 1, 3.5, 0, 1.25, 20250314), "
         "(3, 2, 13, 1, 'P1', 7, 20261231, 1, 1, 100, 0, 0, 20250315), "
         "(3, 2, 14, 1, 'P1', 7, 20261231, 1, 1, 200, 0, 0, 20250316), "
         "(3, 2, 15, 1, 'P1', 7, 20261231, 1, 1, 1, 0, 0, 20250402), "
         "(4, 2, 16, 1, 'P1', 7, 20261231, 1, 1, 300, 0, 0, 20250402)");
}

class Documents : public TwoSides {};

// Outlays are type 2 at the sender and are stored as type 1 at the receiver, under new numbers and
// with the importing user 9. The sender's batch, expiry, unit, cost and price are kept.
TEST_P(Documents, OutlayReadAsReceivingPostsBaseUnits) {
  SeedOutlays(*from);
  to->holds({3}, {"P1", "P'2"});
  // This voucher belongs to store 1, yet the ones received for store 3 become 41 and 42: numbers
  // run on per type, not per store.
  to->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 1, 40, 20250101)");
  TExpVoucher exp;
  const std::string xml = exp.Trans_Export_Rec_gen(from->ado(), 2, 3, 0, 0);
  ASSERT_EQ(exp.ErrorMsg, "");
  TImportVoucher imp;
  // The import adds to this list and does not replace it, and what it adds are the sender's
  // numbers 12 and 15, not the new 41 and 42.
  std::string ids = "7";
  ASSERT_TRUE(imp.Trans_Import_Rec(to->stock(), 9, 1, xml, ids, true)) << imp.ErrorMsg;
  EXPECT_EQ(ids, "7, 12, 15");
  EXPECT_EQ(to->rows(kHeaders),
            "1|1|40|NULL|20250101|NULL\n"
            "3|1|41|NULL|20250314|9\n"
            "3|1|42|NULL|20250402|9\n");
  EXPECT_EQ(to->rows(kLines),
            "1|41|3|1|P1|7|20261231|2|2|12|2.5|3|20250314|24\n"
            "1|41|3|2|P'2|0|0|3.5|1|1|0|1.25|20250314|3.5\n"
            "1|42|3|1|P1|7|20261231|1|1|1|0|0|20250402|1\n");
  EXPECT_EQ(to->session().row(3, "P1", 7, 20261231), (StockRow{C("25"), C("0"), C("0")}));
  EXPECT_EQ(to->session().row(3, "P'2"), (StockRow{C("3.5"), C("0"), C("0")}));
  // April opens with the 24 that March closed with, then adds voucher 15's single unit to reach
  // 25, so each line is booked in the month of its own voucher date.
  EXPECT_EQ(to->session().ledgerRows(3, "P1"),
            (std::vector<LedgerRow>{{202503, C("0"), C("24"), C("0"), C("24")},
                                    {202504, C("24"), C("1"), C("0"), C("25")}}));
  // One voucher by number; a carried-forward or deleted one is not sent.
  EXPECT_NE(exp.Trans_Export_Rec_gen(from->ado(), 2, 3, 0, 15), "");
  EXPECT_EQ(exp.Trans_Export_Rec_gen(from->ado(), 2, 3, 0, 13), "");
  EXPECT_EQ(exp.Trans_Export_Rec_gen(from->ado(), 2, 3, 0, 14), "");
}

// Only transfer 8 goes to store 5, so transfer 9, bound for store 6, must be left out of the
// package. The receiver has no transfers yet and numbers it 1, while the list of ids still reports
// the sender's 8.
TEST_P(Documents, TransfersKeepBothStoresAndMoveNoStock) {
  from->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, TStore_id, Trans_date) VALUES "
             "(3, 4, 8, 5, 20250110), (3, 4, 9, 6, 20250111)");
  from->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Unit_id, Unit_qty, Qty, "
             "Trans_date) VALUES (3, 4, 8, 1, 'P1', 1, 1, 4, 20250110), (3, 4, 9, 1, 'P1', 1, 1, 6, 20250111)");
  // The package names the sending and the receiving store, so both must exist here before the
  // import.
  to->holds({3, 5}, {"P1"});
  TExpVoucher exp;
  const std::string xml = exp.ItemTransfer_Export_Rec_gen(from->ado(), 5, 3, 0);
  ASSERT_EQ(exp.ErrorMsg, "");
  // The package carries no type, so the 4 in the stored rows cannot have been read from it.
  EXPECT_EQ(xml.find("Trans_type"), std::string::npos);
  TImportVoucher imp;
  std::string ids;
  ASSERT_TRUE(imp.ItemTransfer_Import_Rec(to->ado(), xml, ids, "4")) << imp.ErrorMsg;
  EXPECT_EQ(ids, "8");
  EXPECT_EQ(to->rows(kHeaders), "3|4|1|5|20250110|1\n");
  // Qty stays 4 while the closing Qty_in is 0: the transfer is recorded as a document without
  // receiving anything into stock.
  EXPECT_EQ(to->rows(kLines), "4|1|3|1|P1|0|0|4|1|1|0|0|20250110|0\n");
  EXPECT_EQ(to->rows("SELECT Count(*) FROM Items_stock"), "0\n");
}

TEST_P(Documents, LackingRequestIsReceivedOnce) {
  from->exec("INSERT INTO secUsers (User_id, User_name) VALUES (5, 'سارة')");
  // The two NULL quantities must arrive as 0, one in each line. The row of list 9, with its
  // quantity of 99, shows whether the export keeps to the list asked for.
  from->exec("INSERT INTO Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Qty, Unit_id, Unit_qty, "
             "CurrentItemQty, LastMonthSoldItemQty) VALUES "
             "(3, 8, 20, 1, 'P1', 10, 2, 12, NULL, 4.5), (3, 8, 20, 2, 'P''2', 1.5, 1, 1, 3, NULL), "
             "(3, 9, 20, 1, 'P1', 99, 1, 1, 0, 0)");
  TExpVoucher exp;
  // User 5 of the sender travels by name, as the next check on UserName shows; the receiver stores
  // its own user 7, given to the import.
  const std::string xml = exp.ItemLacking_Export_Rec_Gen(from->ado(), 3, 20, 8, 20250301, 5);
  ASSERT_EQ(exp.ErrorMsg, "");
  EXPECT_NE(xml.find("UserName=\"سارة\""), std::string::npos) << xml;
  to->holds({3}, {"P1", "P'2"});
  TImportVoucher imp;
  ASSERT_TRUE(imp.ItemLacking_Import_Rec(to->ado(), xml, 7)) << imp.ErrorMsg;
  const std::string received =
      to->rows("SELECT Store_id, Trans_id, Trans_Date, User_Id, Posted FROM Rec_Lack_item_A") +
      to->rows("SELECT Store_id, Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, CurrentItemQty, "
               "LastMonthSoldItemQty FROM Rec_Lack_item_B ORDER BY Row_id");
  EXPECT_EQ(received,
            "3|8|20250301|7|0\n"
            "3|8|1|P1|10|2|12|0|4.5\n"
            "3|8|2|P'2|1.5|1|1|3|0\n");
  // The same package a second time is refused with a message, and the comparison with the text
  // read after the first import proves that no row was added or changed.
  EXPECT_FALSE(imp.ItemLacking_Import_Rec(to->ado(), xml, 7));
  EXPECT_NE(imp.ErrorMsg, "");
  EXPECT_EQ(to->rows("SELECT Store_id, Trans_id, Trans_Date, User_Id, Posted FROM Rec_Lack_item_A") +
                to->rows("SELECT Store_id, Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, CurrentItemQty, "
                         "LastMonthSoldItemQty FROM Rec_Lack_item_B ORDER BY Row_id"),
            received);
  // A list without lines has nothing to send.
  EXPECT_EQ(exp.ItemLacking_Export_Rec_Gen(from->ado(), 3, 20, 10, 20250301, 5), "");
  // An empty package, which is what the export above returns for a list without lines, counts as
  // success and not as an error.
  EXPECT_TRUE(imp.ItemLacking_Import_Rec(to->ado(), "", 7));
}

// Runs each test of the suite from SQLite to PostgreSQL and the other way, so a package is always
// read by a different engine than the one that wrote it.
EXCHANGE_DIRECTIONS(Documents);

class VoucherReader : public OneSide {};

// A snapshot taken before and after an import; equal texts mean that neither the vouchers nor what
// the stock session reports has changed.
std::string Everything(Side& s) {
  return s.rows(kHeaders) + s.rows(kLines) + s.session().everything();
}

TEST_P(VoucherReader, ARefusedLineLeavesNoDocument) {
  side->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES "
             "(3, 'P3', 0, 0, 2, 0)");
  const std::string before = Everything(*side);
  // The Transfer element is left open here; each case appends its lines and then the closing tags.
  const std::string head = "<ItemTransfer><Transfer FromStock=\"3\" ToStock=\"0\" Trans_type=\"2\" "
                           "trans_date=\"20250314\" Trans_Id=\"12\">";
  const std::string line1 = "<R Row_id=\"1\" Item_id=\"P1\" Batch_ID=\"0\" Exp_Date=\"0\" Qty=\"1\" Unit_id=\"1\" "
                            "Unit_qty=\"1\" Cost=\"0\" Price=\"0\"/>";
  const std::string line2 = "<R Row_id=\"2\" Item_id=\"P2\" Batch_ID=\"0\" Exp_Date=\"0\" Qty=\"1\" Unit_id=\"1\" "
                            "Unit_qty=\"1\" Cost=\"0\" Price=\"0\"/>";
  struct Case {
    const char* name;
    std::string line3;
  };
  const Case cases[] = {
      // Taking back more than the batch holds: the stock engine refuses the third line.
      {"stock refusal", "<R Row_id=\"3\" Item_id=\"P3\" Batch_ID=\"0\" Exp_Date=\"0\" Qty=\"-5\" Unit_id=\"1\" "
                        "Unit_qty=\"1\" Cost=\"0\" Price=\"0\"/>"},
      {"decimal comma", "<R Row_id=\"3\" Item_id=\"P3\" Batch_ID=\"0\" Exp_Date=\"0\" Qty=\"1,5\" Unit_id=\"1\" "
                        "Unit_qty=\"1\" Cost=\"0\" Price=\"0\"/>"},
      {"no unit factor", "<R Row_id=\"3\" Item_id=\"P3\" Batch_ID=\"0\" Exp_Date=\"0\" Qty=\"1\" Unit_id=\"1\" "
                         "Unit_qty=\"0\" Cost=\"0\" Price=\"0\"/>"},
      {"line twice", line2},
  };
  // The cases share one database and one snapshot, which works because each must leave everything
  // as it found it. The importer is new each time, so ErrorMsg belongs to the case at hand.
  for (const Case& c : cases) {
    TImportVoucher imp;
    std::string ids = "7";
    EXPECT_FALSE(imp.Trans_Import_Rec(side->stock(), 9, 1, head + line1 + line2 + c.line3 + "</Transfer></ItemTransfer>",
                                      ids, true))
        << c.name;
    EXPECT_NE(imp.ErrorMsg, "") << c.name;
    // The list of ids must come back as it went in, so a caller never reports a refused voucher as
    // received.
    EXPECT_EQ(ids, "7") << c.name;
    EXPECT_EQ(Everything(*side), before) << c.name;
  }
  TImportVoucher imp;
  std::string ids;
  // The date 20251301 names month 13.
  EXPECT_FALSE(imp.Trans_Import_Rec(side->stock(), 9, 1,
                                    "<ItemTransfer><Transfer FromStock=\"3\" ToStock=\"0\" trans_date=\"20251301\" "
                                    "Trans_Id=\"1\">" + line1 + "</Transfer></ItemTransfer>",
                                    ids, true));
  EXPECT_EQ(Everything(*side), before);
}

EXCHANGE_ENGINES(VoucherReader);

// Two sessions importing vouchers at the same moment draw different numbers: the second
// waits for the first's number until the first's work is committed.
TEST(VoucherNumbers, TwoSessionsImportingAtOnceGetDistinctNumbers) {
  // The test needs two sessions writing at the same time, one waiting for the other, and runs on
  // PostgreSQL only.
  if (!PgAvailable()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  stocktest::TestDatabase database(db::Kind::Postgres);
  ASSERT_TRUE(database.available());
  stocktest::StockSession a(database), b(database);
  a.exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE, Is_Main_store, Is_Expiry_store) VALUES "
         "(3, 'فرع', 'Branch', 0, 0)");
  a.exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box')");
  a.item("P1", "Panadol");
  const std::string xml =
      "<ItemTransfer><Transfer FromStock=\"3\" ToStock=\"0\" trans_date=\"20250314\" Trans_Id=\"12\">"
      "<R Row_id=\"1\" Item_id=\"P1\" Batch_ID=\"0\" Exp_Date=\"0\" Qty=\"1\" Unit_id=\"1\" Unit_qty=\"1\" "
      "Cost=\"0\" Price=\"0\"/></Transfer></ItemTransfer>";
  // This outer unit stays open after the import returns and ends at the commit below. Without it
  // the first import would already be finished and the second would have nothing to wait for.
  ASSERT_TRUE(a.conn().beginUnit());
  TImportVoucher first;
  std::string ids;
  ASSERT_TRUE(first.Trans_Import_Rec(*a.stock, 1, 1, xml, ids, true)) << first.ErrorMsg;
  // Read while the thread may still be running, so it is atomic. The plain secondOk and
  // secondError are read only after join, which makes the thread's writes visible.
  std::atomic<bool> done{false};
  bool secondOk = false;
  std::string secondError;
  std::thread other([&] {
    TImportVoucher second;
    std::string otherIds;
    secondOk = second.Trans_Import_Rec(*b.stock, 2, 1, xml, otherIds, true);
    secondError = second.ErrorMsg;
    done = true;
  });
  // Gives the second import ample time to finish if nothing holds it back; done must still be
  // false afterwards.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(done) << "the second import did not wait for the first's number";
  // The commit has to come before the join: the thread waits for this session's work, so joining
  // first would never return.
  ASSERT_TRUE(a.conn().commit());
  other.join();
  EXPECT_TRUE(secondOk) << secondError;
  const auto r = a.conn().query("SELECT Trans_ID, User_id FROM Trans_a WHERE Trans_type = 1 ORDER BY Trans_ID");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0][0].AsInteger(), 1);
  EXPECT_EQ(r.rows[1][0].AsInteger(), 2);
  // Each voucher brings 1 of P1, so 2 in stock shows that both were posted, not just numbered.
  EXPECT_EQ(a.row(3, "P1"), (StockRow{C("2"), C("0"), C("0")}));
}

}  // namespace
}  // namespace exchangetest
