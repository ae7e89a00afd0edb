// A branch store's stock taken in at the main stock beside the main stock's own users: the
// whole stock is written a slice at a time, and the other users' saves go through between
// slices, while every reader sees that store's stock as it was until it is all as sent.
// Cut midway (the process killed, its connection lost, the database busy), the store's stock
// is as it was, the branch is told to send again, and sending again completes it.
#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <cstdlib>

#include "ExchangeFixture.h"
#include "engines/stock/DocumentPosting.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/LongTask.h"
#include "support/ExpectBooksBalance.h"
#include "support/SaveBesideTask.h"

namespace exchangetest {
namespace {

const char* kStock =
    "SELECT Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book FROM Items_stock WHERE Store_id = ? "
    "ORDER BY Item_id, Batch_id, Exp_date";

// Store 3 at the main stock before the upload.
const char* kHeld = "P1|0|0|10|2|0\nP2|0|0|5|0|0\nP4|0|0|7|1|0\n";
// The branch's stock of store 3, made at its change 40: P1 as held, P2 changed, P4 gone,
// three batches new. Five rows: at two rows a slice, three slices; five rows differing from
// what store 3 holds (P4 gone, P2 changed, three new), three slices again.
const char* kPackage =
    "<Items_stock Store_Id=\"3\" P_ID=\"40\">"
    "<R Store_Id=\"3\" I=\"P1\" B=\"0\" E=\"0\" QI=\"10\" QO=\"2\" QB=\"0\"/>"
    "<R Store_Id=\"3\" I=\"P2\" B=\"0\" E=\"0\" QI=\"5\" QO=\"3\" QB=\"0\"/>"
    "<R Store_Id=\"3\" I=\"P3\" B=\"1\" E=\"20270101\" QI=\"4\" QO=\"0\" QB=\"0\"/>"
    "<R Store_Id=\"3\" I=\"P3\" B=\"2\" E=\"20270201\" QI=\"6\" QO=\"1\" QB=\"1\"/>"
    "<R Store_Id=\"3\" I=\"P1\" B=\"5\" E=\"20261231\" QI=\"2.25\" QO=\"0\" QB=\"0\"/>"
    "</Items_stock>";
const char* kSent = "P1|0|0|10|2|0\nP1|5|20261231|2.25|0|0\nP2|0|0|5|3|0\nP3|1|20270101|4|0|0\nP3|2|20270201|6|1|1\n";
// The same figures as the books name them, held with no document here: each batch's, and
// each item's stock against its (empty) ledger, worked out by hand.
struct SentFigure {
  const char* what;
  const char* offset;
};
const SentFigure kSentFigures[] = {
    {"batch store 3 item P1 batch 0 expiry 0: Qty_in", "10"},
    {"batch store 3 item P1 batch 0 expiry 0: Qty_out", "2"},
    {"batch store 3 item P2 batch 0 expiry 0: Qty_in", "5"},
    {"batch store 3 item P2 batch 0 expiry 0: Qty_out", "3"},
    {"batch store 3 item P3 batch 1 expiry 20270101: Qty_in", "4"},
    {"batch store 3 item P3 batch 2 expiry 20270201: Qty_in", "6"},
    {"batch store 3 item P3 batch 2 expiry 20270201: Qty_out", "1"},
    {"batch store 3 item P3 batch 2 expiry 20270201: Qty_book", "1"},
    {"batch store 3 item P1 batch 5 expiry 20261231: Qty_in", "2.25"},
    {"item ledger store 3 item P1: last month's end (against its stock)", "-10.25"},  // 10 - 2 + 2.25
    {"item ledger store 3 item P2: last month's end (against its stock)", "-2"},      // 5 - 3
    {"item ledger store 3 item P3: last month's end (against its stock)", "-9"},      // 4 + 6 - 1
};

class StockUpload : public OneSide {
 protected:
  void SetUp() override {
    OneSide::SetUp();
    if (IsSkipped()) return;
    side->holds({1, 3}, {"P1", "P2", "P3", "P4"});
    side->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) VALUES "
               "(3, 'P1', 0, 0, 10, 2, 0), (3, 'P2', 0, 0, 5, 0, 0), (3, 'P4', 0, 0, 7, 1, 0)");
    ASSERT_EQ(Stock(), kHeld);
    baseline = books::TakeBaseline(side->conn());
  }
  void TearDown() override {
    db::SetSliceRows(0);
    db::SetBetweenSlicesHook(nullptr);
    db::SetLongReadHook(nullptr);
  }
  // Runs `act` once, as the upload has read what differs and before its swap.
  void AfterTheRead(std::function<void()> act) {
    db::SetLongReadHook([this, act, fired = std::make_shared<bool>(false)] {
      if (*fired) return;
      *fired = true;
      act();
    });
  }
  std::string Stock(int store = 3) { return side->rows(kStock, {store}); }
  std::string Position() {
    return side->rows("SELECT Option_data FROM Options WHERE Option_name = 'Items_Stock_Log_P_ID_3' AND User_id = -1");
  }
  // The books of the whole database, store 3's batches holding what the branch sent (or
  // what they held) with no document behind them, every other figure from its documents.
  void ExpectBooks(bool sent) {
    books::Baseline expected = sent ? SentBooks() : baseline;
    ExpectBooksBalance(side->conn(), &expected);
  }
  // The books with store 3 holding what the branch sent.
  books::Baseline SentBooks() const {
    books::Baseline expected = baseline;
    for (auto it = expected.offsets.begin(); it != expected.offsets.end();)
      it = it->first.find("store 3 ") != std::string::npos ? expected.offsets.erase(it) : std::next(it);
    for (const SentFigure& f : kSentFigures) expected.offsets[f.what] = C(f.offset);
    return expected;
  }
  books::Baseline baseline;
};

// Store 3 after the swap's first slice: the first two rows differing (P1's new batch, P2's
// figures) taken, the rest as held.
const char* kPartly = "P1|0|0|10|2|0\nP1|5|20261231|2.25|0|0\nP2|0|0|5|3|0\nP4|0|0|7|1|0\n";

TEST_P(StockUpload, AClerkSavesBetweenSlicesWhileReadersSeeTheStoreAsItWasUntilTheSwap) {
  stocktest::StockSession clerk(side->database()), reader(side->database());
  db::SetSliceRows(2);
  int between = 0;
  std::vector<std::string> seen;
  db::SetBetweenSlicesHook([&] {
    ++between;
    EXPECT_FALSE(side->conn().inUnitOfWork()) << "a slice's unit ends before the next begins";
    seen.push_back(RowsText(reader.conn(), kStock, {3}));
    // A purchase of 1 P1 into store 1 by the head office's clerk goes through at once: had the
    // upload kept one unit (SQLite: the write lock), it would wait out this limit and be refused.
    db::ScopedAnswerLimit beside(testlimits::SaveBesideTask());
    EXPECT_TRUE(stocktest::PostDocument(clerk, {1, 1, 100 + between, 20240301, {{"P1", 0, C("1"), {}}}}));
  });
  TImportVoucher imp;
  ASSERT_TRUE(imp.ItemsStock_Import_Rec_gen(side->ado(), kPackage)) << imp.ErrorMsg;
  // Two pauses among the rows sent and two among the rows differing, the store as it was;
  // two among the swap's slices of two rows.
  const std::vector<std::string> expected = {
      kHeld, kHeld, kHeld, kHeld, kPartly,
      "P1|0|0|10|2|0\nP1|5|20261231|2.25|0|0\nP2|0|0|5|3|0\nP3|1|20270101|4|0|0\nP3|2|20270201|6|1|1\nP4|0|0|7|1|0\n"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(Stock(), kSent);
  EXPECT_EQ(Position(), "40\n");
  EXPECT_EQ(Stock(1), "P1|0|0|6|0|0\n") << "six purchases of 1, one at each pause";
  ExpectBooks(true);
}

// The swap stopped after its first slice (its connection lost, its rows with it): the branch
// is told that part was taken and to send again; meanwhile the store's stock changes wait,
// said in both languages, and sending the whole stock again completes it.
TEST_P(StockUpload, ASwapStoppedPartwayHoldsTheChangesUntilTheStockIsSentAgain) {
  db::SetSliceRows(2);
  int between = 0;
  db::SetBetweenSlicesHook([&] {
    if (++between == 5) {
      ASSERT_TRUE(side->conn().reconnect());
    }
  });
  TImportVoucher imp;
  EXPECT_FALSE(imp.ItemsStock_Import_Rec_gen(side->ado(), kPackage));
  EXPECT_EQ(imp.ErrorMsg,
            "The main stock stopped taking the stock of store 3 after taking part of it, and that store's stock "
            "changes wait until it is complete. Send the stock again to complete it.");
  ASSERT_TRUE(imp.TakeError);
  EXPECT_NE(imp.TakeError->arabic.find("بعد أخذ جزء منها"), std::string::npos) << imp.TakeError->arabic;
  EXPECT_EQ(Stock(), kPartly);
  EXPECT_EQ(Position(), "");
  db::SetBetweenSlicesHook(nullptr);
  const std::string changes =
      "<Item_Stock_Log_Changes_Export Store_Id=\"3\">"
      "<R P_ID=\"41\" SQL_Batch=\"UPDATE Items_stock SET Qty_in = 12, Qty_out = 2, Qty_book = 0 WHERE Item_id = 'P1' "
      "AND Store_id = 3 AND Batch_id = 0 AND Exp_date = 0\"/>"
      "</Item_Stock_Log_Changes_Export>";
  TImportVoucher waiting;
  EXPECT_FALSE(waiting.Items_Stock_Log_Changes_Import(side->ado(), changes));
  ASSERT_TRUE(waiting.TakeError);
  EXPECT_EQ(waiting.TakeError->english,
            "The whole stock of store 3 is being taken at the main stock, or its taking stopped before the end, so "
            "these stock changes were not taken and nothing was changed. Send the store's whole stock again unless it "
            "is on its way; its changes are taken after it.");
  EXPECT_NE(waiting.TakeError->arabic.find("توقف أخذها قبل اكتماله"), std::string::npos) << waiting.TakeError->arabic;
  EXPECT_EQ(Stock(), kPartly);
  ASSERT_TRUE(imp.ItemsStock_Import_Rec_gen(side->ado(), kPackage)) << imp.ErrorMsg;
  EXPECT_EQ(Stock(), kSent);
  EXPECT_EQ(Position(), "40\n");
  ExpectBooks(true);
  ASSERT_TRUE(waiting.Items_Stock_Log_Changes_Import(side->ado(), changes)) << waiting.ErrorMsg;
  EXPECT_EQ(Stock(), "P1|0|0|12|2|0\nP1|5|20261231|2.25|0|0\nP2|0|0|5|3|0\nP3|1|20270101|4|0|0\nP3|2|20270201|6|1|1\n");
  EXPECT_EQ(Position(), "41\n");
  // P1 as its change 41 left it: 12 in, and its ledger's nothing against 12 - 2 + 2.25 held.
  books::Baseline expected = SentBooks();
  expected.offsets["batch store 3 item P1 batch 0 expiry 0: Qty_in"] = C("12");
  expected.offsets["item ledger store 3 item P1: last month's end (against its stock)"] = C("-12.25");
  ExpectBooksBalance(side->conn(), &expected);
}

// The swap writes the rows that differed when read. A clerk's purchase into store 3 after
// that read stands on the stock sent where its row was as sent (P1: as if bought after the
// swap), and is overwritten where the row differed (P2: the branch's figures hold).
TEST_P(StockUpload, AClerkMovingTheStoreAfterTheReadKeepsARowAsSentAndLosesOneThatDiffered) {
  stocktest::StockSession clerk(side->database());
  AfterTheRead([&] {
    db::ScopedAnswerLimit beside(testlimits::SaveBesideTask());
    EXPECT_TRUE(stocktest::PostDocument(clerk, {3, 1, 201, 20240301, {{"P1", 0, C("1"), {}}, {"P2", 0, C("1"), {}}}}));
  });
  TImportVoucher imp;
  ASSERT_TRUE(imp.ItemsStock_Import_Rec_gen(side->ado(), kPackage)) << imp.ErrorMsg;
  EXPECT_EQ(Stock(), "P1|0|0|11|2|0\nP1|5|20261231|2.25|0|0\nP2|0|0|5|3|0\nP3|1|20270101|4|0|0\nP3|2|20270201|6|1|1\n");
  EXPECT_EQ(Position(), "40\n");
  // The purchase's line of P2 is in its books, the batch holds what the branch sent:
  // 5 in against 1 bought, and the ledger's 1 against 5 - 3 held.
  books::Baseline expected = SentBooks();
  expected.offsets["batch store 3 item P2 batch 0 expiry 0: Qty_in"] = C("4");
  expected.offsets["item ledger store 3 item P2: last month's end (against its stock)"] = C("-1");
  ExpectBooksBalance(side->conn(), &expected);
}

// A package of store 3 taken between the read and the swap (its change 38 sets P1's
// figures, which were as sent when read): what differs is read again with the store marked
// as being taken, so a change arriving meanwhile waits (and is said), and the swap still goes
// a slice at a time, never over the whole store in one unit. The store holds the stock sent
// at change 40, and the change that waited is taken after it.
TEST_P(StockUpload, AChangeTakenAfterTheReadIsFoundAgainByTheSwap) {
  stocktest::StockSession other(side->database()), reader(side->database());
  const std::string change41 =
      "<Item_Stock_Log_Changes_Export Store_Id=\"3\">"
      "<R P_ID=\"41\" SQL_Batch=\"UPDATE Items_stock SET Qty_in = 13, Qty_out = 2, Qty_book = 0 WHERE Item_id = 'P1' "
      "AND Store_id = 3 AND Batch_id = 0 AND Exp_date = 0\"/>"
      "</Item_Stock_Log_Changes_Export>";
  int reads = 0;
  db::SetLongReadHook([&] {
    TImportVoucher changes;
    if (++reads == 1) {
      EXPECT_TRUE(changes.Items_Stock_Log_Changes_Import(
          other.ado,
          "<Item_Stock_Log_Changes_Export Store_Id=\"3\">"
          "<R P_ID=\"38\" SQL_Batch=\"UPDATE Items_stock SET Qty_in = 12, Qty_out = 2, Qty_book = 0 WHERE Item_id = "
          "'P1' AND Store_id = 3 AND Batch_id = 0 AND Exp_date = 0\"/>"
          "</Item_Stock_Log_Changes_Export>"))
          << changes.ErrorMsg;
    } else if (reads == 2) {
      EXPECT_FALSE(changes.Items_Stock_Log_Changes_Import(other.ado, change41));
      ASSERT_TRUE(changes.TakeError);
      EXPECT_NE(changes.TakeError->english.find("The whole stock of store 3 is being taken at the main stock"),
                std::string::npos)
          << changes.TakeError->english;
    }
  });
  db::SetSliceRows(2);
  std::vector<std::string> seen;
  db::SetBetweenSlicesHook([&] { seen.push_back(RowsText(reader.conn(), kStock, {3})); });
  TImportVoucher imp;
  ASSERT_TRUE(imp.ItemsStock_Import_Rec_gen(side->ado(), kPackage)) << imp.ErrorMsg;
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(Stock(), kSent);
  EXPECT_EQ(Position(), "40\n");
  // Read again, six rows differ (P1 set back to what was sent among them); a reader between
  // the swap's slices of two saw the first one taken and the store otherwise as it was.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "P1|0|0|10|2|0\nP1|5|20261231|2.25|0|0\nP2|0|0|5|0|0\nP4|0|0|7|1|0\n"),
            seen.end());
  ExpectBooks(true);
  db::SetBetweenSlicesHook(nullptr);
  TImportVoucher waited;
  ASSERT_TRUE(waited.Items_Stock_Log_Changes_Import(side->ado(), change41)) << waited.ErrorMsg;
  EXPECT_EQ(Stock(), "P1|0|0|13|2|0\nP1|5|20261231|2.25|0|0\nP2|0|0|5|3|0\nP3|1|20270101|4|0|0\nP3|2|20270201|6|1|1\n");
  EXPECT_EQ(Position(), "41\n");
  // P1 as its change 41 left it: 13 in, and its ledger's nothing against 13 - 2 + 2.25 held.
  books::Baseline expected = SentBooks();
  expected.offsets["batch store 3 item P1 batch 0 expiry 0: Qty_in"] = C("13");
  expected.offsets["item ledger store 3 item P1: last month's end (against its stock)"] = C("-13.25");
  ExpectBooksBalance(side->conn(), &expected);
}

using StockUploadDeathTest = StockUpload;

TEST_P(StockUploadDeathTest, AKillMidwayLeavesTheStoreAsItWasAndTheNextUploadCompletesIt) {
  GTEST_FLAG_SET(death_test_style, "fast");
  // The main stock's process killed after the first slice of rows went in.
  EXPECT_EXIT(
      {
        stocktest::StockSession killed(side->database());
        db::SetSliceRows(2);
        db::SetBetweenSlicesHook([] { std::raise(SIGKILL); });
        TImportVoucher imp;
        imp.ItemsStock_Import_Rec_gen(killed.ado, kPackage);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(Stock(), kHeld);
  EXPECT_EQ(Position(), "");
  ExpectBooks(false);
  TImportVoucher imp;
  ASSERT_TRUE(imp.ItemsStock_Import_Rec_gen(side->ado(), kPackage)) << imp.ErrorMsg;
  EXPECT_EQ(Stock(), kSent);
  EXPECT_EQ(Position(), "40\n");
  ExpectBooks(true);
}

TEST_P(StockUploadDeathTest, AKillDuringTheSwapLeavesTheStorePartlyTakenAndTheNextUploadCompletesIt) {
  GTEST_FLAG_SET(death_test_style, "fast");
  // The main stock's process killed after the swap's first slice.
  EXPECT_EXIT(
      {
        stocktest::StockSession killed(side->database());
        db::SetSliceRows(2);
        int between = 0;
        db::SetBetweenSlicesHook([&between] {
          if (++between == 5) std::raise(SIGKILL);
        });
        TImportVoucher imp;
        imp.ItemsStock_Import_Rec_gen(killed.ado, kPackage);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(Stock(), kPartly);
  EXPECT_EQ(Position(), "");
  TImportVoucher imp;
  ASSERT_TRUE(imp.ItemsStock_Import_Rec_gen(side->ado(), kPackage)) << imp.ErrorMsg;
  EXPECT_EQ(Stock(), kSent);
  EXPECT_EQ(Position(), "40\n");
  ExpectBooks(true);
}

// The connection lost after the first slice (the rows sent so far go with it): the upload
// is refused with the store as it was, the branch told in both languages to send again.
TEST_P(StockUpload, AConnectionLostMidwayRefusesItAndSendingAgainTakesIt) {
  db::SetSliceRows(2);
  db::SetBetweenSlicesHook([&] { ASSERT_TRUE(side->conn().reconnect()); });
  TImportVoucher imp;
  EXPECT_FALSE(imp.ItemsStock_Import_Rec_gen(side->ado(), kPackage));
  EXPECT_EQ(imp.ErrorMsg,
            "The main stock's database could not take the stock of store 3, so that store's stock at the main stock "
            "is as it was. Send the stock again.");
  ASSERT_TRUE(imp.TakeError);
  EXPECT_NE(imp.TakeError->arabic.find("أرسل الأرصدة مرة أخرى"), std::string::npos) << imp.TakeError->arabic;
  EXPECT_EQ(Stock(), kHeld);
  EXPECT_EQ(Position(), "");
  db::SetBetweenSlicesHook(nullptr);
  ASSERT_TRUE(imp.ItemsStock_Import_Rec_gen(side->ado(), kPackage)) << imp.ErrorMsg;
  EXPECT_FALSE(imp.TakeError);
  EXPECT_EQ(Stock(), kSent);
  ExpectBooks(true);
}

// Stock changes are checked reading alone, then replayed in one unit: held out of that unit
// (another session holds the store's position), they are refused whole, the branch told to
// send again; sent again, they are taken once.
TEST_P(StockUpload, ChangesHeldOutOfTheirUnitAreRefusedWholeAndTakenWhenSentAgain) {
  const std::string changes =
      "<Item_Stock_Log_Changes_Export Store_Id=\"3\">"
      "<R P_ID=\"41\" SQL_Batch=\"UPDATE Items_stock SET Qty_in = 12, Qty_out = 2, Qty_book = 0 WHERE Item_id = 'P1' "
      "AND Store_id = 3 AND Batch_id = 0 AND Exp_date = 0\"/>"
      "<R P_ID=\"42\" SQL_Batch=\"DELETE FROM Items_stock WHERE Item_id = 'P4' AND Store_id = 3 AND Batch_id = 0 AND "
      "Exp_date = 0\"/>"
      "<R P_ID=\"43\" SQL_Batch=\"INSERT INTO Items_stock (Item_id, Store_id, Batch_id, Exp_date, Qty_in, Qty_out, "
      "Qty_book) VALUES ('P3', 3, 1, 20270101, 4, 0, 0)\"/>"
      "</Item_Stock_Log_Changes_Export>";
  {
    stocktest::StockSession other(side->database());
    ASSERT_TRUE(other.conn().lockNextKey("Options", "Items_Stock_Log_P_ID_3"));
    TImportVoucher imp;
    {
      db::ScopedAnswerLimit quick(std::chrono::milliseconds(300));
      EXPECT_FALSE(imp.Items_Stock_Log_Changes_Import(side->ado(), changes));
    }
    EXPECT_EQ(imp.ErrorMsg,
              "The main stock's database could not take the stock of store 3, so that store's stock at the main stock "
              "is as it was. Send the stock again.");
    ASSERT_TRUE(other.conn().commit());
  }
  EXPECT_EQ(Stock(), kHeld);
  EXPECT_EQ(Position(), "");
  for (int send = 1; send <= 2; ++send) {
    TImportVoucher imp;
    ASSERT_TRUE(imp.Items_Stock_Log_Changes_Import(side->ado(), changes)) << imp.ErrorMsg;
    EXPECT_EQ(Stock(), "P1|0|0|12|2|0\nP2|0|0|5|0|0\nP3|1|20270101|4|0|0\n") << "send " << send;
    EXPECT_EQ(Position(), "43\n");
  }
}

EXCHANGE_ENGINES(StockUpload);
EXCHANGE_ENGINES(StockUploadDeathTest);

}  // namespace
}  // namespace exchangetest
