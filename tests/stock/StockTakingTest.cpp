// The stocktaking headless on both engines: book quantities and differences as lines are
// saved and deleted, the header's rules, the fill, the data collector's file and the
// conversion into an adjustment voucher (one of two conversions at once).
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "DocumentSession.h"
#include "engines/stock/ItemChecks.h"
#include "engines/stock/SheetValue.h"
#include "engines/stock/Stock.h"
#include "foundation/schema/SchemaUpgrade.h"
#include "foundation/schema/SchemaVersion.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/Registries.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/LongTask.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "reports/kit/ReportKit.h"
#include "reports/prints/DocumentPrints.h"
#include "stock/StockAdjust.h"
#include "stock/StockTaking.h"
#include "stock/StocktakingFill.h"
#include "stock/StocktakingImport.h"
#include "support/ExpectBooksBalance.h"
#include "support/SaveBesideTask.h"

namespace docstest {
namespace {

constexpr int kDate = 20260115;

class StocktakingTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main'), "
               "(2, 'الفرع', 'Branch')");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece'), (2, 'علبة', 'Box')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "2", "3");
    seed->unit("A", 2, "12", "20", "30");
    seed->item("B", "Bandage");
    seed->unit("B", 1, "1", "1", "2");
    seed->item("C", "Cotton");
    seed->unit("C", 1, "1");
    seed->exec("UPDATE Items SET Use_date = 1 WHERE Item_id = 'A'");
    seed->stockRow(1, "A", 5, 20270131, "30", "0");
    seed->stockRow(1, "B", 0, 0, "2.5", "0");
    one = std::make_unique<DocSession>(*database);
    one->settings->UseExpireDate = true;
    logDir = std::filesystem::temp_directory_path() /
             ("kestrum-count-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(logDir);
    TStockTaking::SetCollectorLogFolder(logDir.string());
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    db::SetSliceRows(0);
    db::SetBetweenSlicesHook(nullptr);
    SetSheetTotalsReadHook(nullptr);
    booksCheck.Check();
    one.reset();
    seed.reset();
    database.reset();
    std::filesystem::remove_all(logDir);
  }

  std::size_t errors() {
    std::size_t n = 0;
    for (const auto& d : one->t->dialogs()) n += d.kind == "error";
    return n;
  }
  TStockTaking* open() { return one->open<TStockTaking>(true); }
  bool header(TStockTaking& f, int date = kDate) {
    const std::size_t shown = errors();
    one->event([&] {
      db::Dataset& h = f.Header();
      if (!h.IsEditing()) h.Edit();
      h.FieldByName("Trans_date").setAsInteger(date);
      h.Post();
    });
    return errors() == shown && !f.Header().IsEditing();
  }
  bool line(TStockTaking& f, const std::string& item, int unit, const char* qty, int batch = 0, int exp = 0) {
    const std::size_t shown = errors();
    one->event([&] {
      db::Dataset& l = f.Lines();
      l.Append();
      l.FieldByName("Item_id").setAsString(item);
      l.FieldByName("Unit_id").setAsInteger(unit);
      l.FieldByName("Qty").setAsString(qty);
      l.FieldByName("Batch_id").setAsInteger(batch);
      l.FieldByName("Exp_date").setAsInteger(exp);
      l.Post();
    });
    return errors() == shown && !f.Lines().IsEditing();
  }
  bool locate(TStockTaking& f, const std::string& item, int unit) {
    db::Dataset& l = f.Lines();
    for (l.First(); !l.Eof(); l.Next())
      if (l.FieldByName("Item_id").AsString() == item && l.FieldByName("Unit_id").AsInteger() == unit) return true;
    return false;
  }
  Currency value(const std::string& column, const std::string& item, int unit) {
    return one->scalar("SELECT " + column + " FROM Stock_b WHERE Item_id = ? AND Unit_id = ?", {item, unit}).AsCurrency();
  }
  int count(const std::string& sql, const db::Params& p = {}) { return static_cast<int>(one->scalar(sql, p).AsInteger()); }
  // The totals of sheet `id`'s print: the difference at price and at cost, then the count at
  // price and at cost, as the screen shows them (the print groups thousands, the screen not).
  std::vector<std::string> printedTotals(int id) {
    static const bool registered = [] {
      RegisterDocumentPrints();
      return true;
    }();
    (void)registered;
    const stocktest::TestDatabase* d = database.get();
    reportkit::ReportSession printing({.store = 1, .connect = [d] { return d->connect(); }});
    EXPECT_TRUE(printing.available());
    const reportkit::ReportRun print = reportkit::RunPrint(printing, [id] { PrintStocktaking({1, id}); });
    EXPECT_TRUE(print.shown()) << (print.messages.empty() ? "" : print.messages[0]);
    std::vector<std::string> totals;
    if (const std::size_t at = print.text.rfind("Totals"); at != std::string::npos) {
      std::istringstream words(print.text.substr(at + 6));
      for (std::string w; totals.size() < 4 && words >> w;) {
        w.erase(std::remove(w.begin(), w.end(), ','), w.end());  // read without the print's grouping
        totals.push_back(w);
      }
    }
    return totals;
  }
  // Item P: a piece, a box of 12; its batch 1 bought by the box at 18.80 (1.5667 a piece).
  void boughtByTheBox() {
    seed->item("P", "Paracetamol");
    seed->unit("P", 1, "1", "1.5", "2");
    seed->unit("P", 2, "12", "20", "24");
    seed->exec("UPDATE Items SET Use_date = 1 WHERE Item_id = 'P'");
    seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
               "('P', 2, 1, 20270131, 18.80, 24)");
  }
  // Every table a stocktaking operation may write, as text.
  std::string snapshot() {
    std::string out = seed->everything();
    for (const char* sql : {"SELECT Store_id, Trans_id, Item_id, Batch_id, Exp_date, Unit_id, Qty, Qty_Stock, Difference "
                            "FROM Stock_b ORDER BY Item_id, Batch_id, Exp_date, Unit_id",
                            "SELECT Store_id, Trans_id, Posted, V_Serial_id FROM Stock_a ORDER BY Trans_id",
                            "SELECT Store_id, Trans_type, Trans_id FROM Trans_a ORDER BY Trans_id",
                            "SELECT Item_id, Use_date FROM Items ORDER BY Item_id"}) {
      const auto r = seed->conn().query(sql);
      for (const auto& row : r.rows) {
        for (const auto& v : row) out += v.AsString() + "|";
        out += "\n";
      }
    }
    return out;
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
  std::filesystem::path logDir;
};

using Stocktaking = StocktakingTest;

TEST_P(Stocktaking, DifferencesFollowEveryLineOfTheBatch) {
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f)) << one->lastMessage();
  // Counted 0: the whole book quantity is missing; saved again with 0 it becomes the book.
  ASSERT_TRUE(line(*f, "A", 1, "0", 5, 20270131)) << one->lastMessage();
  EXPECT_EQ(value("Qty_Stock", "A", 1), C("30"));
  EXPECT_EQ(value("Difference", "A", 1), C("30"));
  ASSERT_TRUE(one->event([&] {
    ASSERT_TRUE(locate(*f, "A", 1));
    f->Lines().Edit();
    f->Lines().Post();
  })) << one->lastMessage();
  EXPECT_EQ(value("Qty", "A", 1), C("30"));
  EXPECT_EQ(value("Difference", "A", 1), C("0"));
  // 6 pieces and 2 boxes of 12: the line saved last carries 30 - 6 - 24.
  ASSERT_TRUE(one->event([&] {
    ASSERT_TRUE(locate(*f, "A", 1));
    f->Lines().Edit();
    f->Lines().FieldByName("Qty").setAsInteger(6);
    f->Lines().Post();
  })) << one->lastMessage();
  EXPECT_EQ(value("Difference", "A", 1), C("24"));
  ASSERT_TRUE(line(*f, "A", 2, "2", 5, 20270131)) << one->lastMessage();
  EXPECT_EQ(value("Difference", "A", 2), C("0"));
  // The same item, batch, expiry and unit again: refused.
  EXPECT_FALSE(line(*f, "A", 2, "1", 5, 20270131));
  EXPECT_EQ(one->lastMessage(), "Duplicated record.");
  one->event([&] { f->Lines().Cancel(); });
  // Deleting the boxes: the pieces' line is book - its own count.
  ASSERT_TRUE(one->event([&] {
    ASSERT_TRUE(locate(*f, "A", 2));
    f->DeleteCurrentLine();
  })) << one->lastMessage();
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_b"), 1);
  EXPECT_EQ(value("Difference", "A", 1), C("24"));
  // Book quantities are exact, and a negative count is refused.
  ASSERT_TRUE(line(*f, "B", 1, "1")) << one->lastMessage();
  EXPECT_EQ(value("Qty_Stock", "B", 1), C("2.5"));
  EXPECT_EQ(value("Difference", "B", 1), C("1.5"));
  EXPECT_FALSE(line(*f, "C", 1, "-1"));
  EXPECT_EQ(one->lastMessage(), "Invalid quantity value.");
  one->event([&] { f->Lines().Cancel(); });
  // Nothing counted moves stock.
  EXPECT_EQ(seed->row(1, "A", 5, 20270131)->out, C("0"));

  // The store of a stocktaking with lines stays; its lines are never dropped.
  EXPECT_FALSE(one->event([&] {
    f->Header().Edit();
    f->Header().FieldByName("Store_id").setAsInteger(2);
    f->Header().Post();
  }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_b WHERE Store_id = 1"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_a WHERE Store_id = 2"), 0);
}

// A picked item is counted in its stocktaking unit when its stock makes whole ones; stock
// that does not (a box of 12 opened, 31 pieces left) is proposed in pieces, a count the line
// saves as it is.
TEST_P(Stocktaking, PickedItemIsCountedInItsStocktakingUnit) {
  one->settings->UseExpireDate = false;
  seed->item("E", "Eye drops");
  seed->unit("E", 1, "1", "2", "3");
  seed->unit("E", 2, "12", "20", "30");
  seed->stockRow(1, "E", 0, 0, "31", "0");
  seed->exec("UPDATE Items SET Stocktaking_Unit = 2 WHERE Item_id IN ('A', 'E')");
  const struct {
    const char* item;
    int unit;
    const char *book, *proposed, *why;
  } cases[] = {{"A", 2, "30", "2.5", "30 pieces proposed as boxes of 12"},
               {"E", 1, "31", "31", "31 pieces are not whole boxes of 12: proposed in pieces"}};
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SetItemPicker([&](const std::string&, const std::vector<db::Value>&, TItemPickerAnswer answer) { answer(c.item); });
    ASSERT_TRUE(one->event([&] {
      f->Lines().Append();
      f->ItemColumnSpace();
    })) << one->lastMessage();
    SetItemPicker(nullptr);
    db::Dataset& l = f->Lines();
    EXPECT_EQ(l.FieldByName("Unit_id").AsInteger(), c.unit);
    EXPECT_EQ(l.FieldByName("Qty_Stock").AsCurrency(), C(c.book));
    EXPECT_EQ(l.FieldByName("Qty").AsCurrency(), C(c.proposed));
    ASSERT_TRUE(one->event([&] { l.Post(); })) << one->lastMessage();
    EXPECT_EQ(value("Difference", c.item, c.unit), C("0"));
  }
}

TEST_P(Stocktaking, FillFromTheStore) {
  seed->stockRow(1, "C", 3, 0, "4", "4");
  for (bool movedOnly : {true, false}) {
    SCOPED_TRACE(movedOnly);
    TStockTaking* f = open();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(header(*f)) << one->lastMessage();
    ASSERT_TRUE(line(*f, "A", 1, "7", 5, 20270131)) << one->lastMessage();
    ASSERT_TRUE(one->event([&] { f->Fill(movedOnly); })) << one->lastMessage();
    const int id = f->CurrentKey().Trans_id;
    auto lineOf = [&](const std::string& item, int batch) {
      return one->s.conn().query("SELECT Qty, Qty_Stock, Difference, Unit_id FROM Stock_b WHERE Trans_id = ? AND "
                                 "Item_id = ? AND Batch_id = ?",
                                 {id, item, batch});
    };
    EXPECT_EQ(lineOf("A", 5).rows[0][0].AsCurrency(), C("7")) << "a counted line is kept";
    EXPECT_EQ(lineOf("A", 5).size(), 1u);
    EXPECT_EQ(lineOf("B", 0).rows[0][0].AsCurrency(), C("2.5"));
    EXPECT_EQ(lineOf("B", 0).rows[0][2].AsCurrency(), C("0"));
    EXPECT_EQ(lineOf("C", 3).size(), 1u);
    EXPECT_EQ(lineOf("C", 3).rows[0][1].AsCurrency(), C("0"));
    EXPECT_EQ(f->Lines().RecordCount(), 3) << "the list shows the filled lines at once";
    one->t->closeForm(*f);
  }
  // All items: an item the store never held has its line and an empty stock row.
  seed->item("D", "Dressing");
  TStockTaking* f = open();
  ASSERT_TRUE(header(*f));
  ASSERT_TRUE(one->event([&] { f->Fill(false); })) << one->lastMessage();
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_b WHERE Item_id = 'D' AND Batch_id = 0 AND Exp_date = 0 AND Qty = 0"), 1);
  ASSERT_TRUE(seed->row(1, "D", 0).has_value());
}

TEST_P(Stocktaking, FillGoesInSlicesThatLetOthersSaveAndSaysItIsDone) {
  // Store 1 holds A (batch 5, 30) and B (2.5); C and D have no stock row there.
  seed->item("D", "Dressing");
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f));
  stocktest::StockSession other(*database);
  db::SetSliceRows(2);  // two items a slice: A and B, C and D, then the end
  int between = 0;
  db::SetBetweenSlicesHook([&] {
    ++between;
    // Another session's save goes through between two slices; had the fill kept
    // its unit (SQLite: the write lock), it would wait out this limit and fail.
    db::ScopedAnswerLimit beside(testlimits::SaveBesideTask());
    other.exec("UPDATE Stores SET Store_nameE = ? WHERE Store_id = 2", {"Branch " + std::to_string(between)});
  });
  ASSERT_TRUE(one->event([&] { f->Fill(false); })) << one->lastMessage();
  EXPECT_EQ(between, 2);
  EXPECT_EQ(one->scalar("SELECT Store_nameE FROM Stores WHERE Store_id = 2").AsString(), "Branch 2");
  EXPECT_EQ(one->lastMessage(), "The grid is filled: 4 lines added.");
  EXPECT_EQ(f->Lines().RecordCount(), 4) << "the sheet is shown as filled";
  const int id = f->CurrentKey().Trans_id;
  const auto lines = one->s.conn().query(
      "SELECT Item_id, Batch_id, Qty, Qty_Stock, Difference FROM Stock_b WHERE Trans_id = ? ORDER BY Item_id", {id});
  std::string text;
  for (const auto& r : lines.rows)
    text += r[0].AsString() + " " + r[1].AsString() + " " + r[2].AsCurrency().toString() + " " +
            r[3].AsCurrency().toString() + " " + r[4].AsCurrency().toString() + "|";
  EXPECT_EQ(text, "A 5 30 30 0|B 0 2.5 2.5 0|C 0 0 0 0|D 0 0 0 0|");
  EXPECT_EQ(seed->row(1, "D", 0), (stocktest::StockRow{C("0"), C("0"), C("0")})) << "an empty stock row";

  // Progress is told once a slice, not once a line: the moved items of store 1 are now
  // the four stock rows, filled on a second sheet two at a time.
  db::SetBetweenSlicesHook(nullptr);
  seed->exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted) VALUES (1, 99, 20260115, 0)");
  std::vector<std::string> steps;
  TStocktakingFill second;
  ASSERT_TRUE(one->event([&] { second = FillStocktaking(1, 99, true, [&](const std::string& s) { steps.push_back(s); }); }));
  EXPECT_TRUE(second.Ok) << second.Error;
  EXPECT_EQ(second.Added, 4);
  EXPECT_EQ(steps, (std::vector<std::string>{"Reset:4", "Update:2", "Update:2"}));
}

TEST_P(Stocktaking, FillRunsUnderTheLongLimit) {
  if (GetParam() != db::Kind::Postgres) GTEST_SKIP() << "the answer limit cuts a statement on PostgreSQL";
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f));
  // A key press's short limit; the fill's own statements may take longer (here, one of three
  // times that limit between two slices on the fill's connection).
  const auto before = db::EventAnswerLimit();
  const auto keyPress = testlimits::Patient(std::chrono::milliseconds(100));
  db::SetEventAnswerLimit(keyPress);
  const std::string longer = "SELECT pg_sleep(" + std::to_string(3 * keyPress.count() / 1000.0) + ")";
  db::SetSliceRows(1);
  bool answered = false;
  db::SetBetweenSlicesHook([&] { answered = answered || one->s.conn().query(longer).ok; });
  const bool filled = one->event([&] { f->Fill(true); });
  db::SetEventAnswerLimit(before);
  EXPECT_TRUE(filled) << one->lastMessage();
  EXPECT_TRUE(answered);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_b WHERE Trans_id = ?", {f->CurrentKey().Trans_id}), 2);
}

// A sheet as a fill leaves it (a line per batch) opens on its lines in the order chosen,
// each line's values as stored, and the totals of the whole sheet.
TEST_P(Stocktaking, AFilledSheetOpensOnItsLinesInEachOrderWithItsTotals) {
  seed->exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted) VALUES (1, 40, 20260115, 0)");
  // Ten batches of each item, batch b counted b, each line at its unit's cost and price: A at
  // 2 and 3, B at 1 and 2, C at 0.5 and 1.
  seed->exec("UPDATE Items SET Use_date = 1");
  seed->exec("UPDATE Items_units SET Cost = 0.5, Price = 1 WHERE Item_id = 'C'");
  const struct {
    const char* item;
    const char* cost;
    const char* price;
  } items[] = {{"A", "2", "3"}, {"B", "1", "2"}, {"C", "0.5", "1"}};
  for (const auto& i : items)
    for (int batch = 1; batch <= 10; ++batch)
      seed->exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Unit_id, Batch_id, Exp_date, Qty, Qty_Stock, "
                 "Difference, cost, Price, Unit_qty) VALUES (1, 40, ?, 1, ?, 20270131, ?, 0, 0, ?, ?, 1)",
                 {std::string(i.item), batch, batch, C(i.cost), C(i.price)});
  seed->exec("UPDATE Items SET Name_e = 'Zinc' WHERE Item_id = 'A'");
  seed->exec("UPDATE Items SET Name_e = 'Aloe' WHERE Item_id = 'C'");
  TStockTaking* f = one->open<TStockTaking>(false);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->event([&] { f->GotoKey({1, 0, 40}); })) << one->lastMessage();
  auto shown = [&] {
    std::string out;
    db::Dataset& l = f->Lines();
    for (l.First(); !l.Eof(); l.Next())
      out += l.FieldByName("Item_id").AsString() + l.FieldByName("Batch_id").AsString() + "=" +
             l.FieldByName("Qty").AsCurrency().toString() + " ";
    return out;
  };
  auto batches = [](const std::string& item, bool up) {
    std::string out;
    for (int i = 1; i <= 10; ++i) {
      const int b = up ? i : 11 - i;
      out += item + std::to_string(b) + "=" + std::to_string(b) + " ";
    }
    return out;
  };
  EXPECT_EQ(f->Lines().RecordCount(), 30);
  EXPECT_EQ(shown(), batches("A", true) + batches("B", true) + batches("C", true));
  // Cost: A 2 x (1 + ... + 10 = 55) = 110, B 1 x 55 = 55, C 0.5 x 55 = 27.5: 192.5.
  // Price: A 3 x 55 = 165, B 2 x 55 = 110, C 1 x 55 = 55: 330.
  EXPECT_EQ(f->TotalPurchText(), "192.50");
  EXPECT_EQ(f->TotalSalesText(), "330.00");
  // By English name: Aloe (C), Bandage (B), Zinc (A); its reverse also reverses the codes.
  ASSERT_TRUE(one->event([&] { f->SortBy(1); }));
  EXPECT_EQ(shown(), batches("C", true) + batches("B", true) + batches("A", true));
  ASSERT_TRUE(one->event([&] { f->SortBy(3); }));
  EXPECT_EQ(shown(), batches("A", true) + batches("B", true) + batches("C", true));
  ASSERT_TRUE(one->event([&] { f->SortBy(2); }));
  EXPECT_EQ(shown(), batches("C", true) + batches("B", true) + batches("A", true));
  // A line read by its key is written back to its own row, and only there.
  ASSERT_TRUE(one->event([&] {
    ASSERT_TRUE(f->Lines().Locate("Item_id;Batch_id", std::vector<db::Value>{db::Value("B"), db::Value(7)}));
    f->Lines().Edit();
    f->Lines().FieldByName("Remarks").setAsString("recounted");
    f->Lines().Post();
  })) << one->lastMessage();
  EXPECT_EQ(one->scalar("SELECT Item_id || Batch_id FROM Stock_b WHERE Remarks = 'recounted'").AsString(), "B7");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_b WHERE Remarks = 'recounted'"), 1);
  EXPECT_EQ(f->TotalPurchText(), "192.50");
  EXPECT_EQ(f->TotalSalesText(), "330.00");
}

// A whole store's sheet: the grid holds a window of its lines however many it has, and moves
// through them all; its totals value each line as the print does, what its batch was bought
// at read once for every batch. 1,200 batches of A bought by the box of 12 at 18.80, each
// counted 7 strips at the strip's share (1.5667): 7 x 18.80 / 12 = 10.9667 a line, never
// 7 x 1.5667 = 10.9669; 1,200 batches of B never bought, 3 at the unit's cost of 1.
TEST_P(Stocktaking, AWholeStoresSheetIsReadAWindowAtATimeAndValuedAsItsPrintValuesIt) {
  constexpr int kBatches = 1200;
  seed->exec("UPDATE Items SET Use_date = 1");
  seed->exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted) VALUES (1, 41, 20260115, 0)");
  const std::string n = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(kBatches) + ") ";
  seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) " + n +
             "SELECT 'A', 2, i, 20270131, 18.80, 30 FROM n");
  seed->exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Unit_id, Batch_id, Exp_date, Qty, Qty_Stock, Difference, "
             "cost, Price, Unit_qty) " + n +
             "SELECT 1, 41, 'A', 1, i, 20270131, 7, 7, 0, 1.5667, 3, 1 FROM n UNION ALL "
             "SELECT 1, 41, 'B', 1, i, 20270131, 3, 3, 0, 1, 2, 1 FROM n");
  TStockTaking* f = one->open<TStockTaking>(false);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->event([&] { f->GotoKey({1, 0, 41}); })) << one->lastMessage();
  // 1,200 x 10.9667 + 1,200 x 3 = 13,160.04 + 3,600; at price 1,200 x 21 + 1,200 x 6.
  EXPECT_EQ(f->TotalPurchText(), "16760.04");
  EXPECT_EQ(f->TotalSalesText(), "32400.00");
  db::Dataset& l = f->Lines();
  EXPECT_LT(l.RecordCount(), 2 * kBatches) << "the grid read every line of the sheet";
  auto at = [&] { return l.FieldByName("Item_id").AsString() + l.FieldByName("Batch_id").AsString(); };
  EXPECT_EQ(at(), "A1");
  EXPECT_EQ(l.FieldByName("TotalPurch").AsCurrency(), C("10.9667"));
  ASSERT_TRUE(one->event([&] { l.Last(); }));
  EXPECT_EQ(at(), "B" + std::to_string(kBatches));
  ASSERT_TRUE(one->event([&] { ASSERT_TRUE(f->GotoLineByCode("B")); }));
  EXPECT_EQ(at(), "B1");
  ASSERT_TRUE(one->event([&] { l.Prior(); }));
  EXPECT_EQ(at(), "A" + std::to_string(kBatches));
  // Refreshed, the sheet reads the same.
  ASSERT_TRUE(one->event([&] { f->RefreshDocument(); })) << one->lastMessage();
  EXPECT_EQ(f->TotalPurchText(), "16760.04");

  // A line saved or deleted moves the totals by its own values, read for its batch alone,
  // never by a read of the whole sheet.
  int wholeReads = 0;
  SetSheetTotalsReadHook([&] { ++wholeReads; });
  const struct {
    const char* what;
    std::function<void()> change;
    const char* cost;
    const char* price;
  } steps[] = {
      // 14 strips of A1: 14 x 18.80 / 12 = 21.9333 for 10.9667; at price 42 for 21.
      {"A1 counted again",
       [&] {
         ASSERT_TRUE(l.Locate("Item_id;Batch_id", std::vector<db::Value>{db::Value("A"), db::Value(1)}));
         l.Edit();
         l.FieldByName("Qty").setAsString("14");
         l.Post();
       },
       "16771.01", "32421.00"},
      // B5's 3 at 1, at price 6, gone.
      {"B5 deleted",
       [&] {
         ASSERT_TRUE(l.Locate("Item_id;Batch_id", std::vector<db::Value>{db::Value("B"), db::Value(5)}));
         f->DeleteCurrentLine();
       },
       "16768.01", "32415.00"},
      // A new batch of B, never bought: 5 at the unit's cost of 1, at price 10.
      {"B1300 added",
       [&] {
         l.Append();
         l.FieldByName("Item_id").setAsString("B");
         l.FieldByName("Unit_id").setAsInteger(1);
         l.FieldByName("Batch_id").setAsInteger(1300);
         l.FieldByName("Exp_date").setAsInteger(20270131);
         l.FieldByName("Qty").setAsString("5");
         l.FieldByName("cost").setAsString("1");
         l.FieldByName("Price").setAsString("2");
         l.Post();
       },
       "16773.01", "32425.00"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(one->event(step.change)) << one->lastMessage();
    EXPECT_EQ(wholeReads, 0) << "the whole sheet was read again";
    EXPECT_EQ(f->TotalPurchText(), step.cost);
    EXPECT_EQ(f->TotalSalesText(), step.price);
  }
  // Read whole again, the sheet's totals are the same.
  ASSERT_TRUE(one->event([&] { f->RefreshDocument(); })) << one->lastMessage();
  EXPECT_EQ(wholeReads, 1);
  SetSheetTotalsReadHook(nullptr);
  EXPECT_EQ(f->TotalPurchText(), "16773.01");
  EXPECT_EQ(f->TotalSalesText(), "32425.00");
}

// A whole store's sheet is valued a run of its items on each of several connections at once,
// to the figures of one; inside a unit of work, whose rows only its own connection sees, on
// that connection alone. A: 5 batches bought by the box of 12 at 18.80, each counted 7 pieces
// at price 3: 7 x 18.80 / 12 = 10.9667 and 21 a line; B: 5 batches never bought, 3 at the
// unit's cost of 1 and price 2; C never bought nor costed, 4 at a typed 0.25 and price 0.50.
// At cost 5 x 10.9667 + 5 x 3 + 1 = 70.8335; at price 105 + 30 + 2 = 137.
TEST_P(Stocktaking, AWholeStoresSheetIsValuedOnSeveralConnectionsAtOnce) {
  seed->exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted) VALUES (1, 43, 20260115, 0)");
  const std::string n = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5) ";
  seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) " + n +
             "SELECT 'A', 2, i, 20270131, 18.80, 30 FROM n");
  seed->exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Unit_id, Batch_id, Exp_date, Qty, Qty_Stock, Difference, "
             "cost, Price, Unit_qty) " + n +
             "SELECT 1, 43, 'A', 1, i, 20270131, 7, 7, 0, 1.5667, 3, 1 FROM n UNION ALL "
             "SELECT 1, 43, 'B', 1, i, 20270131, 3, 3, 0, 1, 2, 1 FROM n UNION ALL "
             "SELECT 1, 43, 'C', 1, 0, 0, 4, 4, 0, 0.25, 0.5, 1 FROM n WHERE i = 1");
  const struct {
    int run;             // lines a run (0: the normal run, the whole sheet)
    std::size_t readers;  // the connections that valued the runs
  } cases[] = {{0, 1}, {1, 4}, {2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run);
    db::SetSliceRows(c.run);
    const TSheetTotals t = ReadSheetTotals(seed->conn(), 1, 43);
    ASSERT_TRUE(t.Ok) << t.Error;
    EXPECT_EQ(t.Lines, 11u);
    EXPECT_EQ(t.AtCost, C("70.8335"));
    EXPECT_EQ(t.AtPrice, C("137"));
    EXPECT_EQ(t.Readers, c.readers);
  }
  // A line of C written in a unit not yet ended, 6 at 0.25 and 0.50: counted, by the unit's
  // own connection alone.
  db::SetSliceRows(1);
  ASSERT_TRUE(seed->conn().beginUnit());
  ASSERT_TRUE(seed->conn().exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Unit_id, Batch_id, Exp_date, Qty, "
                                "Qty_Stock, Difference, cost, Price, Unit_qty) VALUES (1, 43, 'C', 1, 7, 20270131, 6, 6, "
                                "0, 0.25, 0.5, 1)"));
  const TSheetTotals inUnit = ReadSheetTotals(seed->conn(), 1, 43);
  ASSERT_TRUE(seed->conn().rollback());
  db::SetSliceRows(0);
  ASSERT_TRUE(inUnit.Ok) << inUnit.Error;
  EXPECT_EQ(inUnit.Lines, 12u);
  EXPECT_EQ(inUnit.AtCost, C("72.3335"));
  EXPECT_EQ(inUnit.AtPrice, C("140"));
  EXPECT_EQ(inUnit.Readers, 1u);
  // The screen shows the same figures.
  TStockTaking* f = one->open<TStockTaking>(false);
  ASSERT_NE(f, nullptr);
  db::SetSliceRows(1);
  ASSERT_TRUE(one->event([&] { f->GotoKey({1, 0, 43}); })) << one->lastMessage();
  db::SetSliceRows(0);
  EXPECT_EQ(f->TotalPurchText(), "70.83");
  EXPECT_EQ(f->TotalSalesText(), "137.00");
}

// Work that runs past the answer limit of a person's event, on a database that answers, is
// said as work that took too long, in the session's language; the line the event saved first
// is not kept.
// The screen's totals and the print's are one figure to the cent: each line valued at what
// its batch was bought at (of the units bought, the largest, then the lowest number; an item
// never bought by its largest unit's last cost) and summed. P's batches: 1 bought by the box of
// 12 at 18.80, counted 7 pieces at 1.5667: 7 x 18.80 / 12 = 10.9667; 2 bought by the box and
// by the piece, counted 3 boxes at 18.80: 56.40; 3 by the box at 18.00 and the carton of 144
// at 200.00, counted 10 pieces at 1.3889: the carton's 10 x 200 / 144 = 13.8889 (never
// 10 x 1.3889 = 13.889); 4 by two units of 12 (box at 18.50, pack at 19.00), counted 12
// pieces at 1.5417: the box's 18.50. Q never bought by batch, its box of 10 costing 3.40: 9
// pieces at 0.34 are 9 x 3.40 / 10 = 3.06; 2.5 pieces at a typed 0.35 are 0.875. At cost
// 103.6906; at price 7 x 2 + 3 x 30 + 10 x 2.5 + 12 x 2.6 + 9 x 0.5 + 2.5 x 1.3333 (3.3333) =
// 168.0333.
TEST_P(Stocktaking, TheScreensTotalsAreThePrintsToTheCent) {
  seed->item("P", "Paracetamol");
  seed->unit("P", 1, "1", "1.5", "2");
  seed->unit("P", 2, "12", "20", "24");
  seed->unit("P", 3, "144", "210", "288");
  seed->unit("P", 4, "12", "21", "24");
  seed->item("Q", "Quinine");
  seed->unit("Q", 1, "1", "0.35", "0.5");
  seed->unit("Q", 2, "10", "3.40", "5");
  seed->exec("UPDATE Items SET Use_date = 1");
  seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
             "('P', 2, 1, 20270131, 18.80, 24), ('P', 2, 2, 20270131, 18.80, 24), ('P', 1, 2, 20270131, 2, 2), "
             "('P', 2, 3, 20270131, 18.00, 24), ('P', 3, 3, 20270131, 200, 288), ('P', 4, 4, 20270131, 19, 24), "
             "('P', 2, 4, 20270131, 18.50, 24)");
  seed->exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted) VALUES (1, 42, 20260115, 0)");
  seed->exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Unit_id, Batch_id, Exp_date, Qty, Qty_Stock, Difference, "
             "cost, Price, Unit_qty) VALUES "
             "(1, 42, 'P', 1, 1, 20270131, 7, 7, 0, 1.5667, 2, 1), (1, 42, 'P', 2, 2, 20270131, 3, 36, 0, 18.80, 30, 12), "
             "(1, 42, 'P', 1, 3, 20270131, 10, 10, 0, 1.3889, 2.5, 1), (1, 42, 'P', 1, 4, 20270131, 12, 12, 0, 1.5417, 2.6, 1), "
             "(1, 42, 'Q', 1, 0, 0, 9, 9, 0, 0.34, 0.5, 1), (1, 42, 'Q', 1, 5, 20270131, 2.5, 2.5, 0, 0.35, 1.3333, 1)");
  TStockTaking* f = one->open<TStockTaking>(false);
  ASSERT_NE(f, nullptr);
  // Read a whole run of items at a time, and one item a run: the same figures.
  for (int run : {0, 1}) {
    SCOPED_TRACE(run);
    db::SetSliceRows(run);
    ASSERT_TRUE(one->event([&] { f->GotoKey({1, 0, 42}); })) << one->lastMessage();
    EXPECT_EQ(f->TotalPurchText(), "103.69");
    EXPECT_EQ(f->TotalSalesText(), "168.03");
  }
  db::SetSliceRows(0);
  EXPECT_EQ(printedTotals(42), (std::vector<std::string>{"0.00", "0.00", "168.03", "103.69"}));
}

// A line keeps what its count is worth as it is written (typed, read from a collector's file,
// filled), valued at what its batch was bought at then, and the screen's totals sum what the
// lines keep: the print's to the cent after every change, also once the batch's price moved.
// P's batch 1 bought by the box of 12 at 18.80, 700 pieces counted at 1.5667 and 2: the box's
// 700 x 18.80 / 12 = 1,096.6667 (700 x 1.5667 would be 1,096.69), at price 1,400. B, never
// bought by batch, its piece costing 1: 3 read from the file at 1 and 2 are 3 and 6.
TEST_P(Stocktaking, ASheetsTotalsSumWhatItsLinesKeepAndAreThePrintsAfterEveryChange) {
  boughtByTheBox();
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f)) << one->lastMessage();
  const int id = f->CurrentKey().Trans_id;
  db::Dataset& l = f->Lines();
  ASSERT_TRUE(one->event([&] {
    l.Append();
    l.FieldByName("Item_id").setAsString("P");
    l.FieldByName("Unit_id").setAsInteger(1);
    l.FieldByName("Batch_id").setAsInteger(1);
    l.FieldByName("Exp_date").setAsInteger(20270131);
    l.FieldByName("cost").setAsString("1.5667");
    l.FieldByName("Price").setAsString("2");
    l.FieldByName("Qty").setAsString("700");
    l.Post();
  })) << one->lastMessage();
  ASSERT_TRUE(one->event([&] { f->ImportText("B,3\n"); })) << one->lastMessage();
  auto shown = [&] { return std::vector<std::string>{f->TotalPurchText(), f->TotalSalesText()}; };
  auto printed = [&] {
    const std::vector<std::string> t = printedTotals(id);
    return t.size() == 4 ? std::vector<std::string>{t[3], t[2]} : t;
  };
  // P's line in the grid: what it keeps, as the print shows it.
  auto pShown = [&] {
    EXPECT_TRUE(l.Locate("Item_id", std::string("P")));
    return l.FieldByName("TotalPurch").AsCurrency();
  };
  const struct {
    const char* what;
    std::function<void()> change;  // in an event of the screen's session
    const char* cost;
    const char* price;
    const char* pLine;
  } steps[] = {
      // 1,096.6667 + 3; 1,400 + 6.
      {"counted and read from a file", [] {}, "1099.67", "1406.00", "1096.6667"},
      // A later purchase prices the batch's box at 19.00: the count keeps what it was worth.
      {"the batch priced anew, the sheet refreshed",
       [&] {
         seed->exec("UPDATE Items_prices SET Purch_Price = 19 WHERE Item_id = 'P' AND Batch_ID = 1");
         f->RefreshDocument();
       },
       "1099.67", "1406.00", "1096.6667"},
      // Counted again, 701 pieces at 1.5667 are no share of 19.00 / 12: 701 x 1.5667 =
      // 1,098.2567, at price 1,402.
      {"counted again",
       [&] {
         ASSERT_TRUE(l.Locate("Item_id", std::string("P")));
         l.Edit();
         l.FieldByName("Qty").setAsString("701");
         l.Post();
       },
       "1101.26", "1408.00", "1098.2567"},
      // The file read again adds 2 to B: 5 at 1 and 2.
      {"the file read again", [&] { f->ImportText("B,2\n"); }, "1103.26", "1412.00", "1098.2567"},
      // The store's other stock (A's batch 5) is filled in without a cost or a price: worth 0.
      {"filled", [&] { f->Fill(true); }, "1103.26", "1412.00", "1098.2567"},
      {"refreshed", [&] { f->RefreshDocument(); }, "1103.26", "1412.00", "1098.2567"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(one->event(step.change)) << one->lastMessage();
    EXPECT_EQ(shown(), (std::vector<std::string>{step.cost, step.price}));
    EXPECT_EQ(printed(), (std::vector<std::string>{step.cost, step.price}));
    EXPECT_EQ(pShown(), C(step.pLine));
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_b WHERE Trans_id = ?", {id}), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_b WHERE Count_cost IS NULL OR Count_price IS NULL"), 0);
}

// A sheet an older version wrote, its lines without the values they now keep, gets them as the
// database is upgraded, worked as the print worked them: the same 700 pieces of P and 3 of B,
// and a line of C at a typed 0.25 (4 are 1.00, at price 2.00). Its totals are then summed,
// never worked out again, and are the print's. Such lines come two ways: a database of the
// older schema (no columns for the values), and a database moved from one (the columns are
// made, the values left empty, its rows as moved as the older version left them).
TEST_P(Stocktaking, ASheetAnOlderVersionWroteGetsItsLinesValuesAsTheDatabaseIsUpgraded) {
  boughtByTheBox();
  one.reset();  // the database is upgraded before a session opens it
  RegisterStockTaking();
  struct Case {
    const char* what;
    int sheet;
    bool olderSchema;
  };
  for (const Case& c : {Case{"moved from an older database", 44, false}, Case{"older schema", 45, true}}) {
    SCOPED_TRACE(c.what);
    const std::string n = std::to_string(c.sheet);
    seed->exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted) VALUES (1, " + n + ", 20260115, 0)");
    if (c.olderSchema) {
      seed->exec("ALTER TABLE Stock_b DROP COLUMN Count_cost");
      seed->exec("ALTER TABLE Stock_b DROP COLUMN Count_price");
    } else {
      // A move copies the rows of every table, Settings too: the data version its source had.
      ASSERT_TRUE(schema::SaveSettingText(seed->conn(), schema::kDataVersionSettingId, "DataVersion", "3"));
    }
    seed->exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Unit_id, Batch_id, Exp_date, Qty, Qty_Stock, "
               "Difference, cost, Price, Unit_qty) VALUES (1, " + n + ", 'P', 1, 1, 20270131, 700, 700, 0, 1.5667, 2, 1), "
               "(1, " + n + ", 'B', 1, 0, 0, 3, 3, 0, 1, 2, 1), (1, " + n + ", 'C', 1, 0, 0, 4, 4, 0, 0.25, 0.5, 1)");
    ASSERT_TRUE(schema::SaveSettingText(seed->conn(), schema::kVersionSettingId, "Version", schema::kSchemaVersion));
    ASSERT_TRUE(seed->conn().commit());
    db::SetSliceRows(2);  // B and C, then P: the lines are valued a run of items at a time
    const schema::UpgradeResult up = schema::RunSchemaUpgrade(seed->conn());
    db::SetSliceRows(0);
    ASSERT_TRUE(up.outcome.ok) << up.outcome.english;
    EXPECT_TRUE(up.changed);
    EXPECT_EQ(
        seed->conn().query("SELECT COUNT(*) FROM Stock_b WHERE Count_cost IS NULL OR Count_price IS NULL").scalar().AsInteger(),
        0);
    const TSheetTotals t = ReadSheetTotals(seed->conn(), 1, c.sheet);
    ASSERT_TRUE(t.Ok) << t.Error;
    EXPECT_EQ(t.Lines, 3u);
    EXPECT_EQ(t.Unvalued, 0u);
    EXPECT_EQ(t.AtCost, C("1100.6667"));
    EXPECT_EQ(t.AtPrice, C("1408"));
    one = std::make_unique<DocSession>(*database);  // a session of the upgraded database
    one->settings->UseExpireDate = true;
    TStockTaking* f = one->open<TStockTaking>(false);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(one->event([&] { f->GotoKey({1, 0, c.sheet}); })) << one->lastMessage();
    EXPECT_EQ(f->TotalPurchText(), "1100.67");
    EXPECT_EQ(f->TotalSalesText(), "1408.00");
    EXPECT_EQ(printedTotals(c.sheet), (std::vector<std::string>{"0.00", "0.00", "1408.00", "1100.67"}));
    one.reset();
  }
}

TEST_P(Stocktaking, WorkPastTheAnswerLimitIsSaidAsTooLongInTheSessionsLanguage) {
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f));
  const auto before = db::EventAnswerLimit();
  db::SetEventAnswerLimit(testlimits::Patient(std::chrono::milliseconds(300)));
  for (bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    one->module->RTL = arabic;
    one->t->session().setRtl(arabic);
    const bool finished = one->event([&] {
      db::Dataset& l = f->Lines();
      l.Append();
      l.FieldByName("Item_id").setAsString("B");
      l.FieldByName("Unit_id").setAsInteger(1);
      l.FieldByName("Qty").setAsString("2");
      l.Post();
      // A billion numbers: minutes of work, were it not stopped.
      if (!one->s.conn()
               .query("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000000) "
                      "SELECT COUNT(*) FROM n")
               .ok)
        throw ui::Abort{};
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(one->lastMessage(),
              arabic ? "استغرق العمل وقتًا أطول مما تسمح به مهلة الرد من قاعدة البيانات فأُوقف: لم يُحفظ شيء منه، "
                       "والشاشة كما كانت قبله. قاعدة البيانات نفسها تُجيب؛ التفاصيل في سجل البرنامج."
                     : "The work took longer than the database's answer limit allows and was stopped: nothing of it "
                       "was saved, and the screen is as it was before. The database itself is answering; the "
                       "details are in the program's log.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_b"), 0) << "the line of the stopped event was kept";
    if (f->Lines().IsEditing()) one->event([&] { f->Lines().Cancel(); });
  }
  db::SetEventAnswerLimit(before);
  // The screen goes on on the same connection.
  ASSERT_TRUE(line(*f, "B", 1, "2")) << one->lastMessage();
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_b"), 1);
}

TEST_P(Stocktaking, CollectorFile) {
  seed->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('B', '622100')");
  seed->stockRow(1, "A", 8, 20250115, "9", "0");
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f));
  const int id = f->CurrentKey().Trans_id;
  const std::string text =
      "ZZZ,4\n"           // unknown: logged and rejected
      "B,\n"              // no quantity: rejected, not logged
      "\n"                // skipped
      "622100,2\n"        // barcode of B
      "622100,1.5\n"      // adds up
      "A,3,202501\n"      // January 2025: the batch of that month
      "A,1,202502\n"      // no February batch: the 28th
      "A,2,202503,5\n"    // 5 drops the expiry read
      "A,2,202504,123456\n"  // 123456 is the batch
      "C,1,77\n";         // a batch for an item without dates: it gets dates
  ASSERT_TRUE(one->event([&] { f->ImportText(text); })) << one->lastMessage();
  EXPECT_EQ(f->ImportRead(), 9);
  EXPECT_EQ(f->ImportRejected(), 2);
  std::ifstream log(logDir / ("1_" + std::to_string(id) + ".Tx11t"));
  std::stringstream logText;
  logText << log.rdbuf();
  EXPECT_EQ(logText.str(), "Barcode:ZZZ,StrLine:ZZZ,4\r\n");
  auto qty = [&](const std::string& item, int batch, int exp) {
    return one->scalar("SELECT Qty FROM Stock_b WHERE Item_id = ? AND Batch_id = ? AND Exp_date = ?", {item, batch, exp})
        .AsCurrency();
  };
  EXPECT_EQ(qty("B", 0, 0), C("3.5"));
  EXPECT_EQ(qty("A", 8, 20250115), C("3"));
  EXPECT_EQ(qty("A", 0, 20250228), C("1"));
  EXPECT_EQ(qty("A", 0, 0), C("2"));
  EXPECT_EQ(qty("A", 123456, 20250428), C("2"));
  EXPECT_EQ(qty("C", 77, 0), C("1"));
  EXPECT_EQ(count("SELECT Use_date FROM Items WHERE Item_id = 'C'"), 1);
  EXPECT_EQ(one->scalar("SELECT Difference FROM Stock_b WHERE Item_id = 'A' AND Batch_id = 8").AsCurrency(), C("6"));
  EXPECT_EQ(seed->row(1, "A", 8, 20250115)->out, C("0"));

  // A quantity that is not a number ends the run: nothing of it stays, the line is named.
  const std::string before = snapshot();
  EXPECT_FALSE(one->event([&] { f->ImportText("B,1\nA,2\nA,two\n"); }));
  EXPECT_NE(one->lastMessage().find("Line 3"), std::string::npos) << one->lastMessage();
  EXPECT_EQ(snapshot(), before);
}

// A collector's file saved with a byte-order mark loses nothing of its first line; a value
// past what its field holds is refused naming the line and the field, never stored cut to 32
// bits, and the line is quoted cut, however long.
TEST_P(Stocktaking, CollectorFileWithAByteOrderMarkOrAValuePastItsField) {
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f));
  ASSERT_TRUE(one->event([&] { f->ImportText("\xEF\xBB\xBF" "B,2\nB,1.5\n"); })) << one->lastMessage();
  EXPECT_EQ(f->ImportRead(), 2);
  EXPECT_EQ(f->ImportRejected(), 0);
  EXPECT_EQ(one->scalar("SELECT Qty FROM Stock_b WHERE Item_id = 'B'").AsCurrency(), C("3.5"));

  const std::string longLine = "A," + std::string(1048576, '7') + "x";
  const struct {
    const char* name;
    std::string text;
    std::string box;
  } refused[] = {
      {"a barcode in the batch field", "B,1\nA,2,4294967297\n",
       "Line 2 (A,2,4294967297): The batch number is out of range."},
      {"a batch past 32 bits after a month", "A,2,202501,99999999999\n",
       "Line 1 (A,2,202501,99999999999): The batch number is out of range."},
      {"an expiry past 32 bits", "A,2,0,99999999999\n",
       "Line 1 (A,2,0,99999999999): The expiry date is not a valid date."},
      {"an expiry that is no day", "A,2,0,20250230\n", "Line 1 (A,2,0,20250230): The expiry date is not a valid date."},
      {"a quantity past the column", "A,123456789012345678\n",
       "Line 1 (A,123456789012345678): The quantity is out of range."},
      {"a quantity that is no number", "A,1e5\n", "Line 1 (A,1e5): The quantity is not a number."},
      {"a line of a megabyte", longLine + "\n", "Line 1 (" + longLine.substr(0, 300) + "…): The quantity is not a number."},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const std::string before = snapshot();
    EXPECT_FALSE(one->event([&] { f->ImportText(c.text); }));
    EXPECT_EQ(one->lastMessage(), c.box);
    EXPECT_EQ(snapshot(), before);
  }
  // A month and a day of expiry read as before.
  seed->stockRow(1, "A", 8, 20250115, "9", "0");
  ASSERT_TRUE(one->event([&] { f->ImportText("A,1,0,202501\nA,2,0,20260301\n"); })) << one->lastMessage();
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_b WHERE Item_id = 'A' AND Exp_date = 20250115 AND Batch_id = 8"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_b WHERE Item_id = 'A' AND Exp_date = 20260301"), 1);
}

// A statement the database refuses during an import reads as "could not be saved" with the
// line named; the database's own text stays out of the box.
TEST_P(Stocktaking, CollectorFileRefusedByTheDatabase) {
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f));
  seed->exec("DROP TABLE Items_Barcode");
  const std::string before = snapshot();
  EXPECT_FALSE(one->event([&] { f->ImportText("A,2\n"); }));
  const std::string box = one->lastMessage();
  EXPECT_NE(box.find("Line 1"), std::string::npos) << box;
  EXPECT_NE(box.find("could not be saved"), std::string::npos) << box;
  EXPECT_EQ(box.find("Items_Barcode"), std::string::npos) << box;
  EXPECT_EQ(box.find("Items_barcode"), std::string::npos) << box;
  EXPECT_EQ(snapshot(), before);
}

// A collector's file is written a slice of counted batches at a time: a till's save made
// while it runs goes through between two slices (had the import kept one unit, SQLite's write
// lock would hold the save past its limit), and the counts come out as one run's.
TEST_P(Stocktaking, CollectorFileIsWrittenInSlicesThatLetATillSave) {
  seed->item("D", "Dressing");
  seed->unit("D", 1, "1");
  seed->item("E", "Eye drops");
  seed->unit("E", 1, "1");
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f));
  const int id = f->CurrentKey().Trans_id;
  stocktest::StockSession till(*database);
  db::SetSliceRows(2);  // B and C, D and E
  int between = 0;
  db::SetBetweenSlicesHook([&] {
    ++between;
    db::ScopedAnswerLimit beside(testlimits::SaveBesideTask());
    till.exec("UPDATE Stores SET Store_nameE = ? WHERE Store_id = 2", {"Till " + std::to_string(between)});
  });
  ASSERT_TRUE(one->event([&] { f->ImportText("E,1\nB,2\nC,3\nD,4\nB,0.5\nZZZ,1\n"); })) << one->lastMessage();
  EXPECT_EQ(between, 1);
  EXPECT_EQ(one->scalar("SELECT Store_nameE FROM Stores WHERE Store_id = 2").AsString(), "Till 1");
  EXPECT_EQ(f->ImportRead(), 6);
  EXPECT_EQ(f->ImportRejected(), 1);
  const auto lines = one->s.conn().query(
      "SELECT Item_id, Qty, Qty_Stock, Difference FROM Stock_b WHERE Trans_id = ? ORDER BY Item_id", {id});
  std::string text;
  for (const auto& r : lines.rows)
    text += r[0].AsString() + " " + r[1].AsCurrency().toString() + " " + r[2].AsCurrency().toString() + " " +
            r[3].AsCurrency().toString() + "|";
  // B holds 2.5 and is counted 2.5; C, D and E hold nothing.
  EXPECT_EQ(text, "B 2.5 2.5 0|C 3 0 -3|D 4 0 -4|E 1 0 -1|");
  EXPECT_EQ(f->CutWorkText(), "");
}

// An import cut short after its first slice (the server stopped): the sheet says so when the
// screen opens again, and the same file read again adds only what the cut run had not
// written; another file is read from its start.
TEST_P(Stocktaking, CollectorFileCutShortIsSaidAndReadingItAgainCompletesIt) {
  RegisterStockTaking();
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f));
  const int id = f->CurrentKey().Trans_id;
  const std::string file = "B,2\nC,3\nB,1\nZZZ,1\n";
  db::SetSliceRows(1);  // B, then C
  db::SetBetweenSlicesHook([] { throw std::runtime_error("the server stopped"); });
  EXPECT_FALSE(one->event([&] { f->ImportText(file); }));
  db::SetBetweenSlicesHook(nullptr);
  auto counted = [&] {
    std::string out;
    for (const auto& r : one->s.conn()
                             .query("SELECT Item_id, Qty FROM Stock_b WHERE Trans_id = ? ORDER BY Item_id", {id})
                             .rows)
      out += r[0].AsString() + " " + r[1].AsCurrency().toString() + "|";
    return out;
  };
  EXPECT_EQ(counted(), "B 3|");

  DocSession two(*database);
  two.settings->UseExpireDate = true;
  two.t->run([] { CallProc("StockTaking"); });
  TStockTaking* g = nullptr;
  two.t->run([&] { g = OpenDocumentScreen<TStockTaking>(); });
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->CurrentKey().Trans_id, id) << "the sheet cut short is the one shown";
  EXPECT_EQ(g->CutWorkText(), "The reading of a collector's file stopped before its end. The counts read so far are "
                              "saved; read the same file again (Read file) to go on where it stopped, without adding "
                              "any count twice.");
  ASSERT_TRUE(two.event([&] { g->ImportText(file); })) << two.lastMessage();
  EXPECT_EQ(counted(), "B 3|C 3|") << "B is not counted twice";
  EXPECT_EQ(two.t->comp<ui::Label>(*g, "lblImport").Caption.en, "Read 4, rejected 1 (went on where it had stopped)");
  EXPECT_EQ(g->CutWorkText(), "");
  std::ifstream log(logDir / ("1_" + std::to_string(id) + ".Tx11t"));
  std::stringstream logText;
  logText << log.rdbuf();
  EXPECT_EQ(logText.str(), "Barcode:ZZZ,StrLine:ZZZ,1\r\n") << "the rejected code is logged once";
  // Read again once it is whole, the file counts again, as any file does.
  ASSERT_TRUE(two.event([&] { g->ImportText(file); })) << two.lastMessage();
  EXPECT_EQ(counted(), "B 6|C 6|");
}

// A refused collector's file leaves the screen's New at work: it starts the next sheet,
// whether the file was refused for its text, by the database, or after a slice was written.
TEST_P(Stocktaking, NewWorksAfterARefusedCollectorFile) {
  struct Refusal {
    const char* name;
    const char* file;
    std::function<void()> before, after;
    const char* said;  // the start of the box's words
  };
  const std::vector<Refusal> refusals = {
      {"a quantity no number", "B,two\n", [] {}, [] {}, "Line 1 (B,two): The quantity is not a number."},
      {"refused by the database", "B,2\n", [&] { seed->exec("ALTER TABLE Stock_b RENAME TO Stock_b_away"); },
       [&] { seed->exec("ALTER TABLE Stock_b_away RENAME TO Stock_b"); }, "B: The data could not be saved"},
      // The database refuses C's line (a rule of its own) after B's slice was written.
      {"a slice written before the refusal", "B,2\nC,3\n",
       [&] {
         db::SetSliceRows(1);
         if (GetParam() == db::Kind::Sqlite) {
           seed->exec("CREATE TRIGGER no_c BEFORE INSERT ON Stock_b WHEN NEW.Item_id = 'C' "
                      "BEGIN SELECT RAISE(ABORT, 'no C here'); END");
         } else {
           seed->exec("CREATE FUNCTION no_c() RETURNS trigger AS $$ BEGIN IF NEW.Item_id = 'C' THEN RAISE "
                      "EXCEPTION 'no C here'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
           seed->exec("CREATE TRIGGER no_c BEFORE INSERT ON Stock_b FOR EACH ROW EXECUTE FUNCTION no_c()");
         }
       },
       [&] {
         db::SetSliceRows(0);
         seed->exec(GetParam() == db::Kind::Sqlite ? "DROP TRIGGER no_c" : "DROP TRIGGER no_c ON Stock_b");
       },
       "C: The data could not be saved: the database refused it."},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    TStockTaking* f = open();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(header(*f));
    const int id = f->CurrentKey().Trans_id;
    r.before();
    EXPECT_FALSE(one->event([&] { f->ImportText(r.file); }));
    r.after();
    EXPECT_EQ(one->lastMessage().rfind(r.said, 0), 0u) << one->lastMessage();
    ASSERT_TRUE(one->t->click(*f, "btnAdd_db1").ok()) << one->lastMessage();
    EXPECT_EQ(f->Header().State(), db::DatasetState::Insert) << "New did nothing";
    EXPECT_EQ(f->CurrentKey().Trans_id, 0);
    ASSERT_TRUE(header(*f)) << one->lastMessage();
    EXPECT_GT(f->CurrentKey().Trans_id, id);
    ASSERT_TRUE(line(*f, "B", 1, "2")) << one->lastMessage();
    one->event([&] { f->Close(); });
  }
}

TEST_P(Stocktaking, ConversionAdjustsEachBatchOnce) {
  seed->stockRow(1, "C", 0, 0, "4", "0");
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, 20260110));
  ASSERT_TRUE(line(*f, "A", 1, "6", 5, 20270131));   // with the boxes below: 30 counted of 30
  ASSERT_TRUE(line(*f, "A", 2, "2", 5, 20270131));
  ASSERT_TRUE(line(*f, "B", 1, "4")) << one->lastMessage();  // 2.5 held: 1.5 surplus
  ASSERT_TRUE(line(*f, "C", 1, "1")) << one->lastMessage();  // 3 short
  const int id = f->CurrentKey().Trans_id;
  one->t->click(*f, "btnAdapt");
  EXPECT_EQ(one->t->lastDialog().text, "Will post StockTaking no. (" + std::to_string(id) + ") to adjustment.");
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
  const int number = count("SELECT V_Serial_id FROM Stock_a WHERE Trans_id = ?", {id});
  EXPECT_GT(number, 0);
  EXPECT_EQ(one->lastMessage(), "StockTaking converted to Adjustment no. (" + std::to_string(number) + ").");
  EXPECT_EQ(seed->row(1, "A", 5, 20270131)->out, C("0"));
  EXPECT_EQ(seed->row(1, "B", 0)->in, C("4"));
  EXPECT_EQ(seed->row(1, "C", 0)->out, C("3"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 3"), 2);
  EXPECT_EQ(count("SELECT Trans_date FROM Trans_a WHERE Trans_type = 3"), 20260110);
  EXPECT_TRUE(f->IsPosted());

  // A converted stocktaking takes no change.
  const std::string after = snapshot();
  const std::string locked = "This StockTaking converted to an adjustment and can't be edited or deleted";
  EXPECT_FALSE(line(*f, "C", 1, "9", 1));
  EXPECT_EQ(one->lastMessage(), locked);
  one->event([&] {
    if (f->Lines().IsEditing()) f->Lines().Cancel();
  });
  EXPECT_FALSE(one->event([&] { f->Fill(true); }));
  EXPECT_EQ(one->lastMessage(), locked);
  EXPECT_FALSE(one->event([&] {
    f->Lines().First();
    f->Lines().Edit();
  }));
  EXPECT_EQ(one->lastMessage(), locked);
  one->t->click(*f, "btnDel_db1");
  EXPECT_EQ(one->lastMessage(), locked);
  EXPECT_EQ(snapshot(), after);
}

// Cancelling the adjustment a stocktaking made gives its stock back and opens the
// stocktaking again; converted a second time, the stock is back at the count.
TEST_P(Stocktaking, CancellingItsAdjustmentLetsTheCountBeConvertedAgain) {
  seed->stockRow(1, "C", 0, 0, "4", "0");
  const books::Baseline seeded = books::TakeBaseline(seed->conn());
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, 20260110));
  ASSERT_TRUE(line(*f, "C", 1, "1")) << one->lastMessage();  // 3 short
  const int id = f->CurrentKey().Trans_id;
  ASSERT_TRUE(one->event([&] { f->Convert(); })) << one->lastMessage();
  const int number = count("SELECT V_Serial_id FROM Stock_a WHERE Trans_id = ?", {id});
  ASSERT_GT(number, 0);
  EXPECT_EQ(seed->row(1, "C", 0)->out, C("3"));

  TStockAdjust* adj = one->open<TStockAdjust>(false);
  ASSERT_NE(adj, nullptr);
  ASSERT_TRUE(one->event([&] { ASSERT_TRUE(adj->GotoNumber(number)); }));
  one->t->click(*adj, "btnDel_db1");
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
  EXPECT_EQ(count("SELECT Deleted FROM Trans_a WHERE Trans_type = 3 AND Trans_ID = ?", {number}), 1);
  EXPECT_EQ(seed->row(1, "C", 0)->out, C("0"));
  EXPECT_EQ(count("SELECT Posted FROM Stock_a WHERE Trans_id = ?", {id}), 0);

  ASSERT_TRUE(one->event([&] { f->RefreshDocument(); }));
  EXPECT_FALSE(f->IsPosted());
  ASSERT_TRUE(one->event([&] { f->Convert(); })) << one->lastMessage();
  EXPECT_GT(count("SELECT V_Serial_id FROM Stock_a WHERE Trans_id = ?", {id}), number);
  EXPECT_EQ(seed->row(1, "C", 0)->out, C("3"));
  ExpectBooksBalance(seed->conn(), &seeded);
}

// The server stops after the first item's slice of a posting: the sheet, opened again in a
// new session, says its posting stopped part way and how to go on, and Adapt completes it
// with every item adjusted once.
TEST_P(Stocktaking, PostingCutShortIsSaidWhenTheScreenOpensAndAdaptCompletesIt) {
  RegisterStockTaking();
  seed->stockRow(1, "C", 0, 0, "4", "0");
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, 20260110));
  ASSERT_TRUE(line(*f, "A", 1, "26", 5, 20270131)) << one->lastMessage();  // 30 held: 4 short
  ASSERT_TRUE(line(*f, "B", 1, "4")) << one->lastMessage();                // 2.5 held: 1.5 surplus
  ASSERT_TRUE(line(*f, "C", 1, "1")) << one->lastMessage();                // 4 held: 3 short
  const int id = f->CurrentKey().Trans_id;
  db::SetSliceRows(1);  // a slice per item: A, B, C
  db::SetBetweenSlicesHook([] { throw std::runtime_error("the server stopped"); });
  one->event([&] { f->Convert(); });
  db::SetBetweenSlicesHook(nullptr);
  const int number = count("SELECT V_Serial_id FROM Stock_a WHERE Trans_id = ?", {id});
  ASSERT_GT(number, 0);
  EXPECT_EQ(count("SELECT Posted FROM Stock_a WHERE Trans_id = ?", {id}), TTStock::kSheetPosting);
  EXPECT_EQ(seed->row(1, "A", 5, 20270131)->out, C("4"));
  EXPECT_EQ(seed->row(1, "B", 0)->in, C("2.5"));
  EXPECT_EQ(seed->row(1, "C", 0)->out, C("0"));

  DocSession two(*database);
  two.settings->UseExpireDate = true;
  two.t->run([] { CallProc("StockTaking"); });
  TStockTaking* g = nullptr;
  two.t->run([&] { g = OpenDocumentScreen<TStockTaking>(); });
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->CurrentKey().Trans_id, id) << "the sheet cut short is the one shown";
  EXPECT_EQ(g->CutWorkText(), "The posting stopped before its end. Adjustment no. " + std::to_string(number) +
                                  " holds the items posted so far. Press Adapt again to go on where it stopped, or "
                                  "cancel the adjustment to undo what was posted.");
  EXPECT_TRUE(g->IsPosted()) << "the sheet takes no change meanwhile";

  two.t->click(*g, "btnAdapt");
  EXPECT_EQ(two.t->lastDialog().text, "Will post StockTaking no. (" + std::to_string(id) + ") to adjustment.");
  ASSERT_TRUE(two.t->answerLast(ui::mrYes).ok()) << two.lastMessage();
  EXPECT_EQ(two.lastMessage(), "StockTaking converted to Adjustment no. (" + std::to_string(number) + ").");
  EXPECT_EQ(g->CutWorkText(), "");
  EXPECT_EQ(count("SELECT Posted FROM Stock_a WHERE Trans_id = ?", {id}), 1);
  // A taken out once, B's surplus and C's shortage added by the second run.
  EXPECT_EQ(seed->row(1, "A", 5, 20270131)->out, C("4"));
  EXPECT_EQ(seed->row(1, "B", 0)->in, C("4"));
  EXPECT_EQ(seed->row(1, "C", 0)->out, C("3"));
  const auto adjusted = seed->conn().query(
      "SELECT Row_id, Item_id, Qty_in, Qty_out FROM Trans_b WHERE Trans_type = 3 AND Trans_id = ? ORDER BY Row_id", {number});
  std::string got;
  for (const auto& r : adjusted.rows)
    got += r[0].AsString() + " " + r[1].AsString() + " " + r[2].AsCurrency().toString() + " " +
           r[3].AsCurrency().toString() + "|";
  EXPECT_EQ(got, "1 A 0 4|2 B 1.5 0|3 C 0 3|");
}

// A fill cut short after its first slice: the sheet says so when the screen opens again,
// and Fill Grid adds the rest.
TEST_P(Stocktaking, FillCutShortIsSaidWhenTheScreenOpensAndFillingAgainCompletesIt) {
  RegisterStockTaking();
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f));
  const int id = f->CurrentKey().Trans_id;
  db::SetSliceRows(1);  // a slice per stock row: A, then B
  db::SetBetweenSlicesHook([] { throw std::runtime_error("the server stopped"); });
  one->event([&] { f->Fill(true); });
  db::SetBetweenSlicesHook(nullptr);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_b WHERE Trans_id = ?", {id}), 1);

  DocSession two(*database);
  two.module->RTL = true;
  two.t->run([] { CallProc("StockTaking"); });
  TStockTaking* g = nullptr;
  two.t->run([&] { g = OpenDocumentScreen<TStockTaking>(); });
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->CurrentKey().Trans_id, id);
  EXPECT_EQ(g->CutWorkText(), "توقفت التعبئة قبل نهايتها. الأسطر التي تمت تعبئتها محفوظة، واضغط «تعبئة الجدول» ثانية "
                              "لإضافة الباقي.");
  two.module->RTL = false;
  ASSERT_TRUE(two.event([&] { g->Fill(true); })) << two.lastMessage();
  EXPECT_EQ(two.lastMessage(), "The grid is filled: 1 lines added.");
  EXPECT_EQ(g->CutWorkText(), "");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_b WHERE Trans_id = ?", {id}), 2);
}

TEST_P(Stocktaking, ShortageLargerThanTheBatchConvertsNothing) {
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f));
  ASSERT_TRUE(line(*f, "A", 1, "0", 5, 20270131));
  seed->exec("UPDATE Items_stock SET Qty_out = 20 WHERE Item_id = 'A'");  // issued since the count
  const std::string before = snapshot();
  ASSERT_TRUE(one->event([&] { f->Convert(); }) == false);
  EXPECT_EQ(snapshot(), before);
}

TEST_P(Stocktaking, TwoConversionsAtOnceMakeOneVoucher) {
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f));
  ASSERT_TRUE(line(*f, "A", 1, "25", 5, 20270131));
  const int id = f->CurrentKey().Trans_id;
  std::atomic<int> done{0};
  auto convert = [&](DocSession& s) {
    TTStock& stock = *s.s.stock;
    try {
      stock.AdaptStocktaking(1, id, 7, kDate);
      ++done;
    } catch (...) {
    }
  };
  DocSession a(*database), b(*database);
  std::thread ta([&] { a.t->run([&] { convert(a); }); });
  std::thread tb([&] { b.t->run([&] { convert(b); }); });
  ta.join();
  tb.join();
  EXPECT_EQ(done.load(), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 3"), 1);
  EXPECT_EQ(seed->row(1, "A", 5, 20270131)->out, C("5"));
}

TEST_P(Stocktaking, FilterAndOrderOfTheLines) {
  seed->exec("UPDATE Items SET Group_id = 4, Location = 'R1' WHERE Item_id IN ('A', 'C')");
  seed->item("X_1", "Xylo");
  seed->unit("X_1", 1, "1");
  seed->item("X21", "Xylo two");
  seed->unit("X21", 1, "1");
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f));
  for (const char* item : {"A", "B", "C", "X_1", "X21"}) ASSERT_TRUE(line(*f, item, 1, "1")) << item;
  auto shown = [&] {
    std::string out;
    db::Dataset& l = f->Lines();
    for (l.First(); !l.Eof(); l.Next()) out += l.FieldByName("Item_id").AsString() + " ";
    return out;
  };
  auto filter = [&](const char* box, const char* text) {
    one->event([&] {
      for (const char* b : {"edtFilterCode", "edtFilterName", "edtFilterLocation", "edtFilterGroup", "edtFilterVendor"})
        dynamic_cast<ui::Edit*>(f->findComponent(b))->Text = std::string(b) == box ? text : "";
      f->ApplyFilter();
    });
    return shown();
  };
  EXPECT_EQ(filter("edtFilterGroup", "4"), "A C ");
  EXPECT_EQ(filter("edtFilterLocation", "R1"), "A C ");
  EXPECT_EQ(filter("edtFilterCode", "X_"), "X_1 ") << "an underscore matches itself";
  EXPECT_EQ(filter("edtFilterName", "Xylo"), "X21 X_1 ");
  EXPECT_EQ(filter("edtFilterName", "x' OR '1'='1"), "") << "typed text is bound";
  EXPECT_EQ(filter("edtFilterCode", ""), "A B C X21 X_1 ");
  one->event([&] { f->SortBy(2); });
  EXPECT_EQ(shown(), "X_1 X21 C B A ");
  // Go to a line by its code or its item's Arabic name.
  ASSERT_TRUE(one->event([&] { f->GotoLineByCode("C"); }));
  EXPECT_EQ(f->Lines().FieldByName("Item_id").AsString(), "C");
  seed->exec("UPDATE Items SET Name_a = 'قطن طبي' WHERE Item_id = 'B'");
  ASSERT_TRUE(one->event([&] { f->GotoLineByName("قطن"); }));
  EXPECT_EQ(f->Lines().FieldByName("Item_id").AsString(), "B");
  EXPECT_FALSE(one->event([&] { f->GotoLineByCode("Q"); }));
  EXPECT_EQ(one->lastMessage(), "Item code not found.");
  EXPECT_FALSE(one->event([&] { f->GotoLineByName("%"); }));
  EXPECT_EQ(one->lastMessage(), "Item name not found.");
}

TEST_P(Stocktaking, FilterPickersChooseTheGroupAndTheVendors) {
  seed->exec("INSERT INTO IGroups (Group_id, Group_name, Group_name_e) VALUES (4, 'مسكنات', 'Pain relief')");
  seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) VALUES "
             "(3, '30', 'المورد الأول', 'First vendor'), (5, '50', 'المورد الثاني', 'Second vendor')");
  seed->exec("UPDATE Items SET Group_id = 4 WHERE Item_id IN ('A', 'C')");
  seed->exec("UPDATE Items SET Vendor_id = 3 WHERE Item_id = 'A'");
  seed->exec("UPDATE Items SET Vendor_id = 5 WHERE Item_id = 'B'");
  seed->exec("UPDATE Items SET Vendor_id = 9 WHERE Item_id = 'C'");
  // The pickers answer what the storekeeper chooses next (nothing: no answer at all).
  std::vector<int> groups, vendors;
  auto next = [](std::vector<int>& chosen) {
    return [&chosen](std::function<void(int)> answer) {
      if (chosen.empty()) return;
      const int pick = chosen.front();
      chosen.erase(chosen.begin());
      answer(pick);
    };
  };
  SetStocktakingPickers(next(groups), next(vendors));
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f));
  for (const char* item : {"A", "B", "C"}) ASSERT_TRUE(line(*f, item, 1, "1")) << item;
  auto text = [&](const char* box) { return dynamic_cast<ui::Edit*>(f->findComponent(box))->Text; };
  auto shown = [&] {
    EXPECT_TRUE(one->t->click(*f, "btnFilter").ok());
    std::string out;
    db::Dataset& l = f->Lines();
    for (l.First(); !l.Eof(); l.Next()) out += l.FieldByName("Item_id").AsString() + " ";
    return out;
  };

  // The group: its "..." button, then its name beside it.
  groups = {4};
  ASSERT_TRUE(one->t->event(*f, "edtFilterGroup", "button").ok());
  EXPECT_EQ(text("edtFilterGroup"), "4");
  EXPECT_EQ(text("edtFilterGroupName"), "Pain relief");
  EXPECT_EQ(shown(), "A C ");
  // A typed group shows its name when the box is left; emptied, the name goes too.
  ASSERT_TRUE(one->t->setText(*f, "edtFilterGroup", "7").ok());
  EXPECT_EQ(text("edtFilterGroupName"), "");
  ASSERT_TRUE(one->t->setText(*f, "edtFilterGroup", "").ok());
  EXPECT_EQ(text("edtFilterGroupName"), "");
  EXPECT_EQ(shown(), "A B C ");

  // Two vendors, one by the button and one by Space: the filter keeps both.
  vendors = {3};
  ASSERT_TRUE(one->t->event(*f, "edtFilterVendor", "button").ok());
  EXPECT_EQ(text("edtFilterVendor"), "30");
  EXPECT_EQ(text("edtFilterVendorName"), "First vendor");
  EXPECT_EQ(shown(), "A ");
  vendors = {5};
  ASSERT_TRUE(one->t->key(*f, "edtFilterVendor", " ").ok());
  EXPECT_EQ(text("edtFilterVendor"), "50");
  EXPECT_EQ(text("edtFilterVendorName"), "Second vendor");
  EXPECT_EQ(text("edtFilterVendors"), "3,5");
  EXPECT_EQ(shown(), "A B ");
  // A cancelled picker changes nothing; a typed code goes back to the vendor picked last.
  ASSERT_TRUE(one->t->event(*f, "edtFilterVendor", "button").ok());
  ASSERT_TRUE(one->t->setText(*f, "edtFilterVendor", "9").ok());
  EXPECT_EQ(text("edtFilterVendor"), "50");
  EXPECT_EQ(shown(), "A B ");
  // The chosen vendors go to the print's filter too.
  EXPECT_EQ(f->Filter().Params.size(), 2u);
  // Emptying the code box forgets every chosen vendor.
  ASSERT_TRUE(one->t->setText(*f, "edtFilterVendor", "").ok());
  EXPECT_EQ(text("edtFilterVendors"), "");
  EXPECT_EQ(text("edtFilterVendorName"), "");
  EXPECT_EQ(shown(), "A B C ");
  SetStocktakingPickers({}, {});
}

TEST_P(Stocktaking, StoreDropDownListsTheCurrentStoreOnly) {
  TStockTaking* f = open();
  ASSERT_NE(f, nullptr);
  auto& combo = one->t->comp<ui::LookupCombo>(*f, "cmbStore_id");
  EXPECT_EQ(combo.key(), "1");
  EXPECT_EQ(combo.textOf("1"), "Main");
  EXPECT_EQ(combo.textOf("2"), "") << "another store is not offered";
  EXPECT_FALSE(one->t->change(*f, "cmbStore_id", "\"2\"").ok());
  // An unknown store typed in the number box is refused at the save.
  ASSERT_TRUE(one->t->setText(*f, "edtStore_id", "9").ok());
  EXPECT_EQ(combo.key(), "9");
  one->t->click(*f, "btnSave_db1");
  EXPECT_EQ(one->lastMessage(), "Please, Enter a valid Store No.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_a"), 0);
  // Back to the current store through the drop-down, the stocktaking saves.
  ASSERT_TRUE(one->t->change(*f, "cmbStore_id", "\"1\"").ok());
  EXPECT_EQ(f->Header().FieldByName("Store_id").AsInteger(), 1);
  ASSERT_TRUE(header(*f)) << one->lastMessage();
  ASSERT_TRUE(line(*f, "B", 1, "2"));
  // With lines, another store typed in the number box is refused and the lines stay.
  ASSERT_TRUE(one->t->setText(*f, "edtStore_id", "2").ok());
  const std::size_t shown = errors();
  one->t->click(*f, "btnSave_db1");
  EXPECT_GT(errors(), shown);
  EXPECT_EQ(one->lastMessage(), "The store can't be changed because the transaction has items.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_a WHERE Store_id = 1"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Stock_b WHERE Store_id = 1"), 1);
}

DOCUMENT_ENGINES(Stocktaking);

}  // namespace
}  // namespace docstest
