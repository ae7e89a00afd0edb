// Rebuilding batch stock and the item ledger from the documents, and the stock problems.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DocumentPosting.h"
#include "StockTestBase.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/LongTask.h"
#include "support/ExpectBooksBalance.h"
#include "support/SaveBesideTask.h"

namespace stocktest {
namespace {

class Recalculation : public StockTest {
 protected:
  void SetUp() override {
    StockTest::SetUp();
    if (IsSkipped()) return;
    for (const char* id : {"A", "B", "C"}) s->item(id, std::string("Item ") + id);
    s->item("K", "Kit", true);
    s->part("K", "A", "2");
    s->part("K", "B", "1");
  }
  bool recalc(bool onlyProblems = false) {
    const bool ok = stock().RecalcItemsStock(onlyProblems, [this](const std::string& m) { progress.push_back(m); });
    EXPECT_TRUE(ok) << stock().ErrorMsg;
    return ok;
  }
  std::vector<std::string> progress;
};

// A reproducible stream of numbers that does not depend on the standard library's
// distributions.
struct Dice {
  std::mt19937 gen{20240611u};
  int operator()(int n) { return static_cast<int>(gen() % static_cast<uint32_t>(n)); }
};

// Many documents of every kind posted incrementally, some cancelled, in random order and
// months: the rebuild must land exactly where the postings did.
TEST_P(Recalculation, RebuildReproducesWhatThePostingsLeft) {
  Dice dice;
  const std::vector<std::string> items{"A", "B", "C", "K"};
  std::vector<Doc> posted;
  int id = 1;
  for (int step = 0; step < 160; ++step) {
    Doc d;
    d.store = 1 + dice(2);
    d.id = id++;
    d.date = 20240000 + (1 + dice(6)) * 100 + 1 + dice(28);
    const int kind = dice(12);
    const int lines = 1 + dice(3);
    auto qty = [&] { return Currency::fromRaw((1 + dice(12)) * 5000); };  // 0.5 .. 6
    // A kit goes out on sales, bookings and the till only: every other document refuses it.
    auto pick = [&](bool kit) { return items[dice(static_cast<int>(items.size()) - (kit ? 0 : 1))]; };
    if (kind <= 2) {  // receiving, purchase, sales return
      d.type = kind == 0 ? 1 : kind == 1 ? 5 : 8;
      for (int i = 0; i < lines; ++i) d.lines.push_back({pick(false), dice(3), qty() * 2, {}});
    } else if (kind <= 8) {  // outlay, purchase return, sale, adjustment, transfer, booking
      const int types[] = {2, 6, 7, 3, 4, 9};
      d.type = types[kind - 3];
      if (d.type == 4) d.tstore = 3 - d.store;
      std::set<std::string> taken;  // each item once a document, a kit counting as its parts
      for (int i = 0; i < lines; ++i) {
        const std::string item = pick(d.type == 7 || d.type == 9);
        const std::vector<std::string> touches =
            item == "K" ? std::vector<std::string>{"A", "B"} : std::vector<std::string>{item};
        if (std::any_of(touches.begin(), touches.end(), [&](const std::string& t) { return taken.count(t) > 0; }))
          continue;
        taken.insert(touches.begin(), touches.end());
        // A kit's parts leave their own batches: its line names none.
        const int batch = item == "K" ? 0 : dice(3);
        const Currency have = stock().GetCurrentItemAmount(item, d.store, batch, 0);
        Currency q = qty();
        if (q > have) q = have;
        if (q.isZero() && d.type != 3) continue;
        d.lines.push_back({item, batch, d.type == 3 ? qty() : Currency{}, q});
      }
      if (d.lines.empty()) continue;
    } else if (kind <= 10) {  // point of sale
      d.type = kind == 9 ? 7 : 8;
      const std::string item = pick(d.type == 7);
      const Currency have = stock().GetCurrentItemAmount(item, d.store, 0, 0);
      if (d.type == 7 && have.isZero()) continue;
      const Currency q = qty();
      d.lines.push_back({item, 0, d.type == 8 ? q : Currency{}, d.type == 7 ? (have < q ? have : q) : Currency{}});
      ASSERT_TRUE(PostPosDocument(*s, d)) << stock().ErrorMsg;
      continue;
    } else {  // cancel an earlier document (refused when its goods have moved on)
      if (posted.empty()) continue;
      const Doc& old = posted[dice(static_cast<int>(posted.size()))];
      if (old.type == 4) stock().DelTransaction4(old.store, old.tstore, 4, old.id);
      else stock().DelTransaction(old.store, old.type, old.id);
      continue;
    }
    ASSERT_TRUE(PostDocument(*s, d)) << "step " << step << ": " << stock().ErrorMsg;
    posted.push_back(d);
  }
  // The stream must have exercised what the rebuild has to get right.
  for (const char* what : {"SELECT 1 FROM Trans_a WHERE Deleted <> 0", "SELECT 1 FROM Trans_b WHERE Trans_type = 4",
                           "SELECT 1 FROM Trans_b WHERE Trans_type = 9 AND Deleted = 0",
                           "SELECT 1 FROM Trans_b WHERE Item_id = 'K' AND Qty_out > 0", "SELECT 1 FROM Trans_pos_b"})
    EXPECT_GT(s->conn().query(what).size(), 2u) << what;
  const std::string incremental = StockAndLedger(*s);
  EXPECT_EQ(stock().GetItemsStockProblem(), "") << "transfers and bookings are counted";

  // Spoil totals the rebuild must restore.
  s->exec("UPDATE Items_stock SET Qty_in = Qty_in + 7, Qty_book = 3 WHERE Item_id = 'B' AND Store_id = 1");
  s->exec("UPDATE Items_ledger SET Qty_end = 999, Qty_start = -4 WHERE Item_id = 'C'");
  s->exec("DELETE FROM Items_stock WHERE Item_id = 'A' AND Store_id = 2 AND Batch_id = 1");
  EXPECT_EQ(stock().GetItemsStockProblem(), " 'A' , 'B' ");

  ASSERT_TRUE(recalc());
  EXPECT_TRUE(stock().RecalcRefusals.empty());
  EXPECT_EQ(StockAndLedger(*s), incremental);
  EXPECT_EQ(progress.front(), "Reset:4");
  // Running it again changes nothing.
  ASSERT_TRUE(recalc());
  EXPECT_EQ(StockAndLedger(*s), incremental);
  // Nor does running it a slice of one, two or three items at a time.
  for (const int rows : {1, 2, 3}) {
    SCOPED_TRACE("slice rows " + std::to_string(rows));
    db::SetSliceRows(rows);
    ASSERT_TRUE(s->conn().exec("UPDATE Items_stock SET Qty_in = 0, Qty_out = 0, Qty_book = 0").ok);
    ASSERT_TRUE(s->conn().exec("DELETE FROM Items_ledger").ok);
    ASSERT_TRUE(s->conn().commit());
    ASSERT_TRUE(recalc());
    EXPECT_EQ(StockAndLedger(*s), incremental);
  }
  db::SetSliceRows(0);
  ExpectBooksBalance(s->conn());
}

TEST_P(Recalculation, TransferBookingAndPointOfSale) {
  ASSERT_TRUE(PostDocument(*s, {1, 1, 1, 20240302, {{"A", 0, C("20"), {}}}}));
  ASSERT_TRUE(PostDocument(*s, {1, 4, 2, 20240310, {{"A", 0, {}, C("5")}}, 2}));
  ASSERT_TRUE(PostDocument(*s, {1, 9, 3, 20240411, {{"A", 0, {}, C("4")}}}));
  ASSERT_TRUE(PostPosDocument(*s, {2, 7, 4, 20240412, {{"A", 0, {}, C("1")}}}));
  s->exec("UPDATE Items_stock SET Qty_in = 0, Qty_out = 0, Qty_book = 0");
  s->exec("DELETE FROM Items_ledger");
  ASSERT_TRUE(recalc());
  EXPECT_EQ(s->row(1, "A"), (StockRow{C("20"), C("9"), C("4")}));
  EXPECT_EQ(s->row(2, "A"), (StockRow{C("5"), C("1"), C("0")}));
  EXPECT_EQ(s->ledgerRows(1, "A"), (std::vector<LedgerRow>{{202403, C("0"), C("20"), C("5"), C("15")},
                                                           {202404, C("15"), C("0"), C("4"), C("11")}}));
  EXPECT_EQ(s->ledgerRows(2, "A"), (std::vector<LedgerRow>{{202403, C("0"), C("5"), C("0"), C("5")},
                                                           {202404, C("5"), C("0"), C("1"), C("4")}}));
}

TEST_P(Recalculation, TakeOutTheBatchCannotHoldIsReportedAndLeftOut) {
  ASSERT_TRUE(PostDocument(*s, {1, 1, 1, 20240302, {{"A", 0, C("10"), {}}}}));
  ASSERT_TRUE(PostDocument(*s, {1, 7, 2, 20240305, {{"A", 0, {}, C("6")}}}));
  // A second sale whose stock was never there (written past the engine).
  s->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_id, Trans_date) VALUES (1, 7, 3, 20240407)");
  s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
          "Unit_id, Unit_qty, Qty, Qty_out) VALUES (1, 7, 3, 1, 'A', 0, 20240407, 0, 1, 1, 5, 5)");
  ASSERT_TRUE(PostDocument(*s, {1, 7, 4, 20240409, {{"A", 0, {}, C("3")}}}));
  ASSERT_TRUE(recalc());
  ASSERT_EQ(stock().RecalcRefusals.size(), 1u);
  EXPECT_NE(stock().RecalcRefusals[0].find("5 of item A (batch 0, expiry 0) from store 1 on 20240407"), std::string::npos)
      << stock().RecalcRefusals[0];
  EXPECT_EQ(s->row(1, "A"), (StockRow{C("10"), C("9"), C("0")}));
  EXPECT_EQ(s->ledgerRows(1, "A"), (std::vector<LedgerRow>{{202403, C("0"), C("10"), C("6"), C("4")},
                                                           {202404, C("4"), C("0"), C("3"), C("1")}}));
}

TEST_P(Recalculation, RepairsLinesBeforeRebuilding) {
  s->unit("A", 2, "12");
  ASSERT_TRUE(PostDocument(*s, {1, 1, 1, 20240302, {{"B", 0, C("4"), {}}}}));
  // A line of unit 2 written when the unit held 6, one without a header, one whose stock
  // row was lost.
  s->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_id, Trans_date) VALUES (1, 5, 9, 20240303)");
  s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
          "Unit_id, Unit_qty, Qty, Qty_in) VALUES (1, 5, 9, 1, 'A', 0, 20240303, 0, 2, 6, 5, 30)");
  s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
          "Unit_id, Unit_qty, Qty, Qty_out) VALUES (1, 7, 9, 1, 'B', 0, 20240304, 0, 1, 1, 1, 1)");
  s->exec("DELETE FROM Items_stock WHERE Item_id = 'B'");
  ASSERT_TRUE(recalc());
  const auto line = s->conn().query("SELECT Qty_in, Unit_qty FROM Trans_b WHERE Trans_type = 5 AND Trans_id = 9");
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line.rows[0][0].AsCurrency(), C("60"));
  EXPECT_EQ(line.rows[0][1].AsCurrency(), C("12"));
  EXPECT_EQ(s->conn().query("SELECT 1 FROM Trans_b WHERE Trans_type = 7").size(), 0u) << "headerless line removed";
  EXPECT_EQ(s->row(1, "A"), (StockRow{C("60"), C("0"), C("0")}));
  EXPECT_EQ(s->row(1, "B"), (StockRow{C("4"), C("0"), C("0")}));
}

TEST_P(Recalculation, ProblemItemsOnlyTouchesThoseItems) {
  ASSERT_TRUE(PostDocument(*s, {1, 1, 1, 20240302, {{"A", 0, C("10"), {}}, {"B", 0, C("10"), {}}}}));
  s->exec("UPDATE Items_stock SET Qty_out = 2 WHERE Item_id = 'A'");
  s->exec("UPDATE Items_ledger SET Qty_end = 77 WHERE Item_id = 'B'");
  ASSERT_TRUE(recalc(true));
  EXPECT_EQ(s->row(1, "A"), (StockRow{C("10"), C("0"), C("0")}));
  EXPECT_EQ(s->ledgerRows(1, "B")[0].end, C("77")) << "B's stock agrees, so B is left alone";
  // Nothing disagreeing: nothing touched.
  const std::string before = StockAndLedger(*s);
  ASSERT_TRUE(recalc(true));
  EXPECT_EQ(StockAndLedger(*s), before);
}

// An item id that looks like the message's own marks is shown as typed.
TEST_P(Recalculation, RefusalShowsAnItemIdHoldingMarksAsTyped) {
  s->item("Z@3@6", "Marks");
  s->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_id, Trans_date) VALUES (1, 7, 3, 20240407)");
  s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
          "Unit_id, Unit_qty, Qty, Qty_out) VALUES (1, 7, 3, 1, 'Z@3@6', 0, 20240407, 0, 1, 1, 5, 5)");
  ASSERT_TRUE(recalc());
  ASSERT_EQ(stock().RecalcRefusals.size(), 1u);
  EXPECT_NE(stock().RecalcRefusals[0].find("5 of item Z@3@6 (batch 0, expiry 0) from store 1 on 20240407"),
            std::string::npos)
      << stock().RecalcRefusals[0];
}

// An item id may hold a quote, a semicolon or a comment marker: the problem list must
// still be one In list that names exactly the disagreeing items.
TEST_P(Recalculation, ProblemListOfHostileIdsSelectsExactlyThoseItems) {
  const std::vector<std::string> hostile{"O'Brien", "x'); DELETE FROM Items; --", "a''b"};
  for (const std::string& id : hostile) s->item(id, "Hostile " + id);
  std::vector<DocLine> lines;
  for (const std::string& id : hostile) lines.push_back({id, 0, C("5"), {}});
  lines.push_back({"A", 0, C("5"), {}});
  ASSERT_TRUE(PostDocument(*s, {1, 1, 1, 20240302, lines}));
  for (const std::string& id : hostile)
    s->exec("UPDATE Items_stock SET Qty_in = 9 WHERE Item_id = ?", {id});

  const std::string list = stock().GetItemsStockProblem();
  ASSERT_FALSE(list.empty());
  const auto r = s->conn().query("SELECT Item_id FROM Items WHERE Item_id IN (" + list + ") ORDER BY Item_id");
  ASSERT_TRUE(r.ok) << r.error << "\n" << list;
  std::vector<std::string> found;
  for (const auto& row : r.rows) found.push_back(row[0].AsString());
  std::vector<std::string> expected = hostile;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected) << list;
  EXPECT_EQ(s->conn().query("SELECT 1 FROM Items").size(), 7u) << "no item was deleted";
}

TEST_P(Recalculation, FailureLeavesEverythingAsItWas) {
  ASSERT_TRUE(PostDocument(*s, {1, 1, 1, 20240302, {{"A", 0, C("10"), {}}}}));
  s->exec("UPDATE Items_stock SET Qty_in = 3");
  s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
          "Unit_id, Unit_qty, Qty, Qty_out) VALUES (1, 7, 9, 1, 'A', 0, 20240304, 0, 1, 1, 1, 1)");
  const std::string before = s->everything();
  s->exec("ALTER TABLE Items_asm RENAME TO Items_asm_gone");
  EXPECT_FALSE(stock().RecalcItemsStock(false));
  EXPECT_EQ(stock().ErrorMsg.rfind("Failed to fix", 0), 0u) << stock().ErrorMsg;
  s->exec("ALTER TABLE Items_asm_gone RENAME TO Items_asm");
  EXPECT_EQ(s->everything(), before) << "the repairs went with the rest";
}

STOCK_ENGINES(Recalculation);

// Small enough for a slice of one item to split it: A, B and the kit K (two A and one B)
// go together, C and D each alone. Posted: store 1 receives A 24, B 8, C 10, D 4, sends 5 C
// to store 2, books 1 D, sells 1 kit (its line records A - 2, B - 1); store 2's till sells
// 2 C. A sale of 8 B, written past the engine, would take 8 from a batch holding 8 - 1 = 7:
// the rebuild refuses it.
class SlicedRecalculation : public Recalculation {
 protected:
  void SetUp() override {
    Recalculation::SetUp();
    if (IsSkipped()) return;
    s->item("D", "Item D");
    books.Start(*s);
    ASSERT_TRUE(PostDocument(*s, {1, 1, 1, 20240302, {{"A", 0, C("20"), {}}, {"B", 0, C("6"), {}},
                                                      {"C", 0, C("10"), {}}, {"D", 0, C("4"), {}}}}));
    ASSERT_TRUE(PostDocument(*s, {1, 1, 2, 20240303, {{"A", 0, C("4"), {}}, {"B", 0, C("2"), {}}}}));
    ASSERT_TRUE(PostDocument(*s, {1, 4, 3, 20240310, {{"C", 0, {}, C("5")}}, 2}));
    ASSERT_TRUE(PostDocument(*s, {1, 9, 4, 20240311, {{"D", 0, {}, C("1")}}}));
    ASSERT_TRUE(PostDocument(*s, {1, 7, 5, 20240405, {{"K", 0, {}, C("1")}}}));
    ASSERT_TRUE(PostPosDocument(*s, {2, 7, 6, 20240412, {{"C", 0, {}, C("2")}}}));
    s->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_id, Trans_date) VALUES (1, 7, 7, 20240406)");
    s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
            "Unit_id, Unit_qty, Qty, Qty_out) VALUES (1, 7, 7, 1, 'B', 0, 20240406, 0, 1, 1, 8, 8)");
  }
  void TearDown() override {
    db::SetSliceRows(0);
    db::SetBetweenSlicesHook(nullptr);
    db::SetSliceReadHook(nullptr);
    books.Check();
  }
  // Every total spoiled past the engine (not part of the books' baseline).
  void spoil() {
    db::Connection& c = s->conn();
    ASSERT_TRUE(c.exec("UPDATE Items_stock SET Qty_in = 0, Qty_out = 0, Qty_book = 0").ok);
    ASSERT_TRUE(c.exec("DELETE FROM Items_ledger").ok);
    ASSERT_TRUE(c.commit());
  }
  // The figures worked out above.
  void expectRebuilt() {
    EXPECT_EQ(s->row(1, "A"), (StockRow{C("24"), C("2"), C("0")}));  // 20 + 4 in, 1 kit * 2 out
    EXPECT_EQ(s->row(1, "B"), (StockRow{C("8"), C("1"), C("0")}));   // 6 + 2 in, 1 kit * 1 out
    EXPECT_EQ(s->row(1, "C"), (StockRow{C("10"), C("5"), C("0")}));
    EXPECT_EQ(s->row(1, "D"), (StockRow{C("4"), C("1"), C("1")}));  // the booking holds 1
    EXPECT_EQ(s->row(1, "K"), std::nullopt) << "a kit holds no stock of its own";
    EXPECT_EQ(s->row(2, "C"), (StockRow{C("5"), C("2"), C("0")}));
    // A ledger moves what the stock moves: the kits' lines post to A's and B's months.
    EXPECT_EQ(s->ledgerRows(1, "A"), (std::vector<LedgerRow>{{202403, C("0"), C("24"), C("0"), C("24")},
                                                             {202404, C("24"), C("0"), C("2"), C("22")}}));
    EXPECT_EQ(s->ledgerRows(1, "B"), (std::vector<LedgerRow>{{202403, C("0"), C("8"), C("0"), C("8")},
                                                             {202404, C("8"), C("0"), C("1"), C("7")}}));
    EXPECT_EQ(s->ledgerRows(1, "C"), (std::vector<LedgerRow>{{202403, C("0"), C("10"), C("5"), C("5")}}));
    EXPECT_EQ(s->ledgerRows(1, "D"), (std::vector<LedgerRow>{{202403, C("0"), C("4"), C("1"), C("3")}}));
    EXPECT_TRUE(s->ledgerRows(1, "K").empty()) << "nor a ledger";
    EXPECT_EQ(s->ledgerRows(2, "C"), (std::vector<LedgerRow>{{202403, C("0"), C("5"), C("0"), C("5")},
                                                             {202404, C("5"), C("0"), C("2"), C("3")}}));
  }
  BooksKept books;
};

// A slice of one, two or three items, or the task's own: the same stock, ledger and
// refusal, the overdrawn sale refused.
TEST_P(SlicedRecalculation, EverySliceSizeLandsOnTheSameFigures) {
  for (const int rows : {1, 2, 3, 0}) {
    SCOPED_TRACE("slice rows " + std::to_string(rows));
    db::SetSliceRows(rows);
    spoil();
    progress.clear();
    ASSERT_TRUE(recalc());
    expectRebuilt();
    ASSERT_EQ(stock().RecalcRefusals.size(), 1u);
    EXPECT_NE(stock().RecalcRefusals[0].find("8 of item B (batch 0, expiry 0) from store 1 on 20240406"),
              std::string::npos)
        << stock().RecalcRefusals[0];
    // The bar runs from the five items to its end.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), "Reset:5");
    int moved = 0;
    for (size_t i = 1; i < progress.size(); ++i) {
      ASSERT_EQ(progress[i].rfind("Update:", 0), 0u) << progress[i];
      moved += std::stoi(progress[i].substr(7));
    }
    EXPECT_EQ(moved, 5);
  }
}

// Between two slices the rebuild holds no lock: another session's sale of an item already
// rebuilt (A) and its receipt of one still to come (D) go through at once, and both land.
TEST_P(SlicedRecalculation, AnotherSessionSavesBetweenSlices) {
  spoil();
  StockSession other(*database);
  db::SetSliceRows(1);
  int between = 0;
  db::SetBetweenSlicesHook([&] {
    if (between++ != 0) return;
    EXPECT_FALSE(s->conn().inUnitOfWork()) << "a slice's unit ends before the next begins";
    db::ScopedAnswerLimit beside(testlimits::SaveBesideTask());
    EXPECT_TRUE(PostDocument(other, {1, 7, 20, 20240420, {{"A", 0, {}, C("3")}}})) << other.stock->ErrorMsg;
    EXPECT_TRUE(PostDocument(other, {1, 1, 21, 20240421, {{"D", 0, C("2"), {}}}})) << other.stock->ErrorMsg;
  });
  ASSERT_TRUE(recalc());
  EXPECT_GE(between, 3);
  EXPECT_EQ(s->row(1, "A"), (StockRow{C("24"), C("5"), C("0")}));  // 2 + 3 out
  EXPECT_EQ(s->row(1, "D"), (StockRow{C("6"), C("1"), C("1")}));   // 4 + 2 in
  EXPECT_EQ(s->ledgerRows(1, "A"), (std::vector<LedgerRow>{{202403, C("0"), C("24"), C("0"), C("24")},
                                                           {202404, C("24"), C("0"), C("5"), C("19")}}));
  EXPECT_EQ(s->ledgerRows(1, "D"), (std::vector<LedgerRow>{{202403, C("0"), C("4"), C("1"), C("3")},
                                                           {202404, C("3"), C("2"), C("0"), C("5")}}));
}

// A slice that fails leaves the slices before it rebuilt and the items after it as they
// were, and says so; running the rebuild again finishes it.
TEST_P(SlicedRecalculation, AStoppedRebuildKeepsItsSlicesAndARerunFinishes) {
  spoil();
  StockSession other(*database);
  db::SetSliceRows(1);
  int between = 0;
  db::SetBetweenSlicesHook([&] {
    // After the slice of A, B and K: the next slice finds no kit table.
    if (between++ == 0) other.exec("ALTER TABLE Items_asm RENAME TO Items_asm_gone");
  });
  EXPECT_FALSE(stock().RecalcItemsStock(false));
  EXPECT_EQ(stock().ErrorMsg.rfind("Failed to fix", 0), 0u) << stock().ErrorMsg;
  EXPECT_NE(stock().ErrorMsg.find("Run the recalculation again"), std::string::npos) << stock().ErrorMsg;
  other.exec("ALTER TABLE Items_asm_gone RENAME TO Items_asm");
  EXPECT_EQ(s->row(1, "A"), (StockRow{C("24"), C("2"), C("0")}));
  EXPECT_EQ(s->row(1, "C"), (StockRow{C("0"), C("0"), C("0")})) << "C's slice did not run";
  EXPECT_TRUE(s->ledgerRows(1, "C").empty());
  db::SetBetweenSlicesHook(nullptr);
  ASSERT_TRUE(recalc());
  expectRebuilt();
}

// A first receipt of an item into a store where it has neither stock nor ledger rows, saved
// while a slice holding that item has read its lines and not yet written: it waits for the
// slice (for its ledger's lock on PostgreSQL, for the write lock on SQLite) instead of
// landing in between, where the slice's write would have put the new stock back to zero.
TEST_P(SlicedRecalculation, AFirstReceiptIntoANewStoreWaitsForTheSliceBetweenItsReadAndWrite) {
  s->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (3, 'الثالث', 'Third') ON CONFLICT DO NOTHING");
  StockSession other(*database);
  const auto watch = database->connect();
  db::SetSliceRows(1);
  std::thread receipt;
  std::atomic<bool> landed{false};
  bool saved = false;
  int reads = 0;
  db::SetSliceReadHook([&] {
    // The first slice: A, with the kit K and its other part B.
    if (reads++ != 0) return;
    receipt = std::thread([&] {
      saved = PostDocument(other, {3, 1, 30, 20240425, {{"A", 0, C("5"), {}}}});
      landed = true;
    });
    // Until the receipt waits for a lock (PostgreSQL), or for a while (SQLite, whose waiting
    // writer shows nowhere), or has landed.
    for (int i = 0; i < 100 && !landed; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (GetParam() == db::Kind::Postgres &&
          watch->query("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = "
                       "current_database()")
                  .scalar()
                  .AsInteger() > 0)
        break;
      if (GetParam() == db::Kind::Sqlite && i == 15) break;
    }
    EXPECT_FALSE(landed) << "the receipt went through between the slice's read and its write";
  });
  const bool rebuilt = recalc();
  db::SetSliceReadHook(nullptr);
  ASSERT_TRUE(receipt.joinable());
  receipt.join();
  ASSERT_TRUE(rebuilt);
  EXPECT_TRUE(saved) << other.stock->ErrorMsg;
  EXPECT_EQ(s->row(3, "A"), (StockRow{C("5"), C("0"), C("0")}));
  EXPECT_EQ(s->ledgerRows(3, "A"), (std::vector<LedgerRow>{{202404, C("0"), C("5"), C("0"), C("5")}}));
  EXPECT_EQ(s->row(1, "A"), (StockRow{C("24"), C("2"), C("0")}));
}

STOCK_ENGINES(SlicedRecalculation);

}  // namespace
}  // namespace stocktest
