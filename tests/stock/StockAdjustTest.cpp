// The adjustment voucher headless on both engines: what its IN and OUT lines leave in the
// batch stock and the item ledger (refusals leave nothing), its checks, the frozen header,
// the lock of a voucher made by a stocktaking, and "Fill Grid" with its candidates.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <tuple>

#include "support/ExpectBooksBalance.h"

#include "DocumentSession.h"
#include "engines/stock/SmallLockTable.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/Registries.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/LongTask.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "stock/NegativeStockFill.h"
#include "stock/StockAdjust.h"
#include "support/SaveBesideTask.h"

namespace docstest {
namespace {

constexpr int kJan = 20260115;

// Runs "Fill Grid" as the user does: Yes to the question, the typed initial quantity.
void FillAsTheUserDoes(DocSession& one, TStockAdjust& f, const std::string& typed) {
  one.t->click(f, "btnFillGrid");
  if (one.t->lastDialog().kind != "confirm" || !one.t->lastDialog().open) return;
  one.t->answerLast(ui::mrYes);
  ui::Form* ask = nullptr;
  for (ui::Form* x : one.t->session().forms())
    if (x->name() == "UniFormAskFor" && !x->closed()) ask = x;
  ASSERT_NE(ask, nullptr);
  ASSERT_TRUE(one.t->setText(*ask, "F1", typed).ok());
  one.t->click(*ask, "btnOk");
}

class StockAdjustTest : public testing::TestWithParam<db::Kind> {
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
    seed->item("K", "Kit", true);
    seed->unit("K", 1, "1");
    seed->exec("UPDATE Items SET Use_date = 1");
    seed->stockRow(1, "A", 1, 0, "6", "0");
    one = std::make_unique<DocSession>(*database);
    one->settings->UseExpireDate = true;
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
    one.reset();
    seed.reset();
    database.reset();
  }

  std::size_t errors() {
    std::size_t n = 0;
    for (const auto& d : one->t->dialogs()) n += d.kind == "error";
    return n;
  }
  std::string errorSince(std::size_t from) {
    std::size_t n = 0;
    for (const auto& d : one->t->dialogs())
      if (d.kind == "error" && n++ == from) return d.text;
    return "";
  }
  TStockAdjust* open() { return one->open<TStockAdjust>(true); }
  bool saveHeader(TStockAdjust& f) {
    const std::size_t shown = errors();
    one->event([&] {
      if (!f.Header().IsEditing()) f.Header().Edit();
      f.Header().FieldByName("Trans_date").setAsInteger(kJan);
      f.Header().Post();
    });
    return errors() == shown && !f.Header().IsEditing();
  }
  // A line of item (A unless given) with IN and OUT in base units.
  bool line(TStockAdjust& f, const char* in, const char* out, int batch = 1, const std::string& item = "A", int unit = 1) {
    const std::size_t shown = lastShown = errors();
    one->event([&] {
      db::Dataset& l = f.Lines();
      l.Append();
      l.FieldByName("Item_id").setAsString(item);
      l.FieldByName("Unit_id").setAsInteger(unit);
      l.FieldByName("Batch_id").setAsInteger(batch);
      l.FieldByName("Qty_in").setAsString(in);
      l.FieldByName("Qty_out").setAsString(out);
      l.Post();
    });
    return errors() == shown && !f.Lines().IsEditing();
  }
  bool change(TStockAdjust& f, const char* in, const char* out) {
    const std::size_t shown = lastShown = errors();
    one->event([&] {
      db::Dataset& l = f.Lines();
      l.Edit();
      l.FieldByName("Qty_in").setAsString(in);
      l.FieldByName("Qty_out").setAsString(out);
      l.Post();
    });
    return errors() == shown && !f.Lines().IsEditing();
  }
  stocktest::StockRow row(int batch, int store = 1) {
    return seed->row(store, "A", batch).value_or(stocktest::StockRow{});
  }
  stocktest::LedgerRow month(int ym = 202601) {
    for (const auto& r : seed->ledgerRows(1, "A"))
      if (r.ym == ym) return r;
    return {};
  }
  int count(const std::string& sql, const db::Params& p = {}) { return static_cast<int>(one->scalar(sql, p).AsInteger()); }
  // A saved voucher of store 1 (with one IN line of 2 in batch 1 when withLine) made by
  // stocktaking 70.
  void stocktakingVoucher(int number, bool withLine) {
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) VALUES (1, 3, ?, ?, 0)",
               {number, kJan});
    if (withLine)
      seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
                 "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (1, 3, ?, 1, 'A', 1, 0, ?, 1, 1, 2, 2, 0, 0)",
                 {number, kJan});
    seed->exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted, V_Store_id, V_Trans_type, V_Serial_id) "
               "VALUES (1, 70, ?, 1, 1, 3, ?)",
               {kJan, number});
  }
  // A line of another document, with its header (the rebuild drops lines without one).
  void docLine(int store, int type, int number, int batch, const char* in, const char* out, int tstore = 0) {
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, TStore_id, Deleted) VALUES (?, ?, ?, ?, ?, 0)",
               {store, type, number, kJan, tstore ? db::Value(tstore) : db::Value()});
    seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
               "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (?, ?, ?, 1, 'A', ?, 0, ?, 1, 1, 1, ?, ?, 0)",
               {store, type, number, batch, kJan, C(in), C(out)});
  }
  void fill(TStockAdjust& f, const std::string& typed) { FillAsTheUserDoes(*one, f, typed); }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
  std::size_t lastShown = 0;
};

// ---------------------------------------------------------------------------------------
// Lines

using AdjustLines = StockAdjustTest;

TEST_P(AdjustLines, ChecksRefuseWithTheirMessagesAndWriteNothing) {
  seed->item("N", "No dates");
  seed->unit("N", 1, "1");
  seed->exec("UPDATE Items SET Use_date = 0 WHERE Item_id = 'N'");
  TStockAdjust* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  struct Case {
    const char* what;
    const char *in, *out;
    std::string item;
    int unit;
    const char* message;
  } cases[] = {
      {"IN 0 and OUT 0", "0", "0", "A", 1, "Please enter IN or OUT quantity."},
      {"IN 5 and OUT 2", "5", "2", "A", 1, "Please enter IN or OUT quantity."},
      {"IN -5", "-5", "0", "A", 1, "Invalid quantity value."},
      {"a kit", "1", "0", "K", 1, "Assembled items is not adjustable."},
      {"a unit other than the base unit", "1", "0", "A", 2, "Incorrect measurement unit."},
      {"OUT 10 from a batch of 6", "0", "10", "A", 1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(line(*f, c.in, c.out, 1, c.item, c.unit)) << c.what;
    if (*c.message) {
      EXPECT_EQ(errorSince(lastShown), c.message) << c.what;
    } else {
      EXPECT_EQ(errorSince(lastShown), "Balance of item (A - Aspirin ) is (6) disallow operation to be completed. ");
    }
    one->event([&] { f->Lines().Cancel(); });
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b"), 0);
  EXPECT_EQ(row(1), (stocktest::StockRow{C("6"), C("0"), C("0")}));
  EXPECT_TRUE(seed->ledgerRows(1, "A").empty());
  // An item without dates keeps no batch.
  ASSERT_TRUE(line(*f, "1", "0", 7, "N")) << errorSince(lastShown);
  EXPECT_EQ(count("SELECT Batch_id FROM Trans_b WHERE Item_id = 'N'"), 0);
}

TEST_P(AdjustLines, PostingsOfSaveChangeDeleteAndRefusal) {
  TStockAdjust* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  ASSERT_TRUE(line(*f, "10", "0")) << errorSince(lastShown);
  EXPECT_EQ(row(1).in, C("16"));
  EXPECT_EQ(month().in, C("10"));
  EXPECT_EQ(one->scalar("SELECT Qty FROM Trans_b").AsCurrency(), C("10"));
  // IN 10 changed to OUT 3: the 10 leave, then 3 more.
  ASSERT_TRUE(change(*f, "0", "3")) << errorSince(lastShown);
  EXPECT_EQ(row(1), (stocktest::StockRow{C("6"), C("3"), C("0")}));
  EXPECT_EQ(month().in, C("0"));
  EXPECT_EQ(month().out, C("3"));
  // Back to IN 5; 4 of the batch's 11 are sold: saving IN 5 unchanged needs 5 back, refused.
  ASSERT_TRUE(change(*f, "5", "0")) << errorSince(lastShown);
  seed->exec("UPDATE Items_stock SET Qty_out = 7 WHERE Item_id = 'A' AND Batch_id = 1");
  EXPECT_FALSE(change(*f, "5", "0"));
  EXPECT_EQ(errorSince(lastShown), "Balance of item (A - Aspirin ) is (4) disallow operation to be completed. ");
  EXPECT_EQ(row(1), (stocktest::StockRow{C("11"), C("7"), C("0")}));
  EXPECT_EQ(month().in, C("5"));
  EXPECT_EQ(month().out, C("0"));
  one->event([&] { f->Lines().Cancel(); });
  seed->exec("UPDATE Items_stock SET Qty_out = 0 WHERE Item_id = 'A' AND Batch_id = 1");
  // Delete gives it back.
  ASSERT_TRUE(one->event([&] { f->Lines().Delete(); }));
  EXPECT_EQ(row(1).in, C("6"));
  EXPECT_EQ(month().in, C("0"));
}

TEST_P(AdjustLines, TheHeaderIsFrozenOnceTheVoucherHasLines) {
  TStockAdjust* f = open();
  ASSERT_NE(f, nullptr);
  one->event([&] { f->Header().FieldByName("Trans_date").setAsInteger(0); });
  EXPECT_FALSE(one->event([&] { f->Header().Post(); }));
  EXPECT_EQ(one->lastMessage(), "Invalid transaction date.");
  ASSERT_TRUE(saveHeader(*f));
  ASSERT_TRUE(line(*f, "2", "0"));
  for (const char* field : {"Store_id", "Trans_date", "Remarks"}) {
    SCOPED_TRACE(field);
    const std::size_t shown = errors();
    one->event([&] {
      f->Header().Edit();
      if (std::string(field) == "Remarks") f->Header().FieldByName(field).setAsString("later");
      else f->Header().FieldByName(field).setAsInteger(std::string(field) == "Store_id" ? 2 : 20260120);
      f->Header().Post();
    });
    EXPECT_EQ(errorSince(shown), "Editing is not allowed because relating with another Transactions.");
    one->event([&] { f->Header().Cancel(); });
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Store_id = 1 AND Trans_date = ?", {kJan}), 1);
}

// A voucher saved without a store, or with one that does not exist, is refused by the
// screen with its own message before anything is written (in Arabic: the browser test).
TEST_P(AdjustLines, AVoucherWithoutAValidStoreIsRefusedBeforeTheDatabase) {
  TStockAdjust* f = open();
  ASSERT_NE(f, nullptr);
  for (const db::Value& store : {db::Value(), db::Value(9)}) {
    SCOPED_TRACE(store.AsString());
    const std::size_t shown = errors();
    EXPECT_FALSE(one->event([&] {
      if (!f->Header().IsEditing()) f->Header().Edit();
      f->Header().FieldByName("Store_id").setValue(store);
      f->Header().FieldByName("Trans_date").setAsInteger(kJan);
      f->Header().Post();
    }));
    EXPECT_EQ(errorSince(shown), "Please, enter a valid Store number.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 3", {}), 0);
  }
  one->event([&] { f->Header().FieldByName("Store_id").setAsInteger(1); });
  EXPECT_TRUE(saveHeader(*f)) << one->lastMessage();
}

DOCUMENT_ENGINES(AdjustLines);

// ---------------------------------------------------------------------------------------
// A voucher made by a stocktaking

using AdjustStocktaking = StockAdjustTest;

TEST_P(AdjustStocktaking, IsLockedButItsLinesCanBeEditedAndItCanBeCancelled) {
  stocktakingVoucher(9, true);
  seed->exec("UPDATE Items_stock SET Qty_in = 8 WHERE Item_id = 'A' AND Batch_id = 1");
  TStockAdjust* f = open();
  ASSERT_NE(f, nullptr);
  one->event([&] { f->Header().Cancel(); });
  ASSERT_TRUE(one->event([&] { ASSERT_TRUE(f->GotoNumber(9)); }));
  int serial = 0;
  one->event([&] { serial = f->StocktakingNumber(); });
  EXPECT_EQ(serial, 70);
  const std::string locked = "Can't Delete or Edit this adjustment because it is related to Stocktaking.";
  const struct {
    const char* what;
    std::function<void()> act;
  } refused[] = {
      {"new line", [&] { f->Lines().Append(); }},
      {"line delete", [&] { f->Lines().Delete(); }},
      {"header edit", [&] { f->Header().Edit(); }},
      {"date button", [&] { one->t->click(*f, "edtTrans_date"); }},
  };
  for (const auto& r : refused) {
    const std::size_t shown = errors();
    if (std::string(r.what) == "date button") {
      one->t->event(*f, "edtTrans_date", "button");
    } else {
      EXPECT_FALSE(one->event(r.act)) << r.what;
    }
    EXPECT_EQ(errorSince(shown), locked) << r.what;
    one->event([&] {
      if (f->Lines().IsEditing()) f->Lines().Cancel();
      if (f->Header().IsEditing()) f->Header().Cancel();
    });
  }
  // Its line's quantity may still change.
  ASSERT_TRUE(change(*f, "3", "0")) << errorSince(lastShown);
  EXPECT_EQ(row(1).in, C("9"));
  // Cancelled with Delete: its stock goes back and the stocktaking is open again, so its
  // count can be converted once more.
  one->t->click(*f, "btnDel_db1");
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok());
  EXPECT_EQ(count("SELECT Deleted FROM Trans_a WHERE Trans_type = 3 AND Trans_ID = 9"), 1);
  EXPECT_EQ(row(1).in, C("6"));
  EXPECT_TRUE(one->scalar("SELECT V_Serial_id FROM Stock_a WHERE Trans_id = 70").isNull());
  EXPECT_EQ(count("SELECT Posted FROM Stock_a WHERE Trans_id = 70"), 0);
}

TEST_P(AdjustStocktaking, LeftWithoutLinesItIsRemovedOnCloseAndReleasesTheStocktaking) {
  stocktakingVoucher(9, false);
  TStockAdjust* f = open();
  ASSERT_NE(f, nullptr);
  one->event([&] { f->Header().Cancel(); });
  ASSERT_TRUE(one->event([&] { ASSERT_TRUE(f->GotoNumber(9)); }));
  const std::size_t shown = errors();
  one->t->click(*f, "btnFillGrid");
  EXPECT_EQ(errorSince(shown), "Can't Delete or Edit this adjustment because it is related to Stocktaking.");
  one->t->closeForm(*f);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 3 AND Trans_ID = 9"), 0);
  EXPECT_TRUE(one->scalar("SELECT V_Serial_id FROM Stock_a WHERE Trans_id = 70").isNull());
  EXPECT_EQ(count("SELECT Posted FROM Stock_a WHERE Trans_id = 70"), 0);
}

DOCUMENT_ENGINES(AdjustStocktaking);

// ---------------------------------------------------------------------------------------
// Fill Grid

using AdjustFill = StockAdjustTest;

TEST_P(AdjustFill, CandidatesAreTheNegativeBatchesThatDisagreeWithTheirDocuments) {
  seed->stockRow(1, "A", 5, 0, "0", "0");  // documents: -3, stored 0: a candidate
  docLine(1, 2, 50, 5, "0", "3");
  seed->stockRow(1, "A", 6, 0, "0", "3");  // documents: -3, stored alike: not one
  docLine(1, 2, 51, 6, "0", "3");
  seed->stockRow(1, "A", 7, 0, "0", "0");  // 4 transferred in from store 2, 4 issued: 0
  docLine(2, 4, 52, 7, "0", "4", 1);
  docLine(1, 2, 53, 7, "0", "4");
  seed->stockRow(1, "A", 8, 0, "0", "0");  // a sales return where nothing came in: -2
  docLine(1, 8, 54, 8, "1", "0");
  docLine(1, 2, 55, 8, "0", "2");
  std::vector<TNegativeBatch> rows;
  std::string error;
  ASSERT_TRUE(NegativeStockCandidates(seed->conn(), 1, rows, error)) << error;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Batch_id, 5);
  EXPECT_EQ(rows[0].Balance, C("-3"));
  EXPECT_EQ(rows[0].Unit_id, 1);
  EXPECT_EQ(rows[1].Batch_id, 8);
  EXPECT_EQ(rows[1].Balance, C("-2"));
  // Store 2 sent 4 of batch 7 it never held, and has no row for it: 4 below zero.
  ASSERT_TRUE(NegativeStockCandidates(seed->conn(), 2, rows, error)) << error;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Batch_id, 7);
  EXPECT_EQ(rows[0].Balance, C("-4"));
}

TEST_P(AdjustFill, FillsTheDeficitOrTheInitialQuantityAndRebuildsTheStock) {
  const struct {
    const char* typed;
    const char* line;   // the IN of the filled line
    const char* stock;  // the batch's balance after the rebuild
  } cases[] = {{"", "3", "0"}, {"abc", "3", "0"}, {"5", "5", "2"}};
  int number = 50;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    seed->exec("DELETE FROM Items_stock WHERE Batch_id = 5");
    seed->stockRow(1, "A", 5, 0, "0", "0");
    docLine(1, 2, ++number, 5, "0", "3");
    TStockAdjust* f = open();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(saveHeader(*f));
    const int voucher = f->CurrentKey().Trans_id;
    fill(*f, c.typed);
    EXPECT_EQ(one->lastMessage(), "Items stock and Ledger Recalculated");
    // The rebuild leaves every batch and ledger month exactly as the documents say.
    ExpectBooksBalance(seed->conn());
    EXPECT_EQ(one->scalar("SELECT Qty_in FROM Trans_b WHERE Trans_type = 3 AND Trans_id = ? AND Batch_id = 5", {voucher})
                  .AsCurrency(),
              C(c.line));
    EXPECT_EQ(row(5).in - row(5).out, C(c.stock));
    EXPECT_EQ(f->Lines().RecordCount(), 1);
    // The fill takes place once: a voucher with lines is left as it is.
    const std::size_t dialogs = one->t->dialogs().size();
    one->t->click(*f, "btnFillGrid");
    EXPECT_EQ(one->t->dialogs().size(), dialogs);
    one->event([&] { f->Close(); });
    // The filled voucher is cancelled again for the next case.
    seed->exec("UPDATE Trans_b SET Deleted = 1 WHERE Trans_type = 3");
    seed->exec("UPDATE Trans_b SET Deleted = 1 WHERE Trans_type = 2");
  }
  // Checked after each rebuild above: the cancellations by hand that end each case leave
  // the books off by design.
  booksCheck.Skip();
}

TEST_P(AdjustFill, AFailedRebuildLeavesNoLineAndSaysSoWithoutTheDatabasesWords) {
  seed->stockRow(1, "A", 5, 0, "0", "0");
  docLine(1, 2, 50, 5, "0", "3");
  TStockAdjust* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  seed->exec("ALTER TABLE Items_ledger RENAME TO Items_ledger_away");
  const std::size_t shown = errors();
  fill(*f, "");
  seed->exec("ALTER TABLE Items_ledger_away RENAME TO Items_ledger");
  const std::string said = errorSince(shown);
  EXPECT_NE(said.find("Error will fill grid."), std::string::npos) << said;
  EXPECT_NE(said.find("Nothing was saved."), std::string::npos) << said;
  for (const char* words : {"Items_ledger", "no such table", "does not exist", "Failed to fix"})
    EXPECT_EQ(said.find(words), std::string::npos) << said;
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 3"), 0);
  EXPECT_EQ(row(5), (stocktest::StockRow{C("0"), C("0"), C("0")}));
  booksCheck.Skip();  // the unposted sale of batch 5 stays as seeded
}

// A kit holds no stock of its own: its sold lines leave its parts, so its row is never a
// batch below zero, and the fill neither adjusts it nor posts anything into its parts.
TEST_P(AdjustFill, SoldKitsAreNotFilledOnlyTheRealNegativeBatch) {
  // The books are checked whole at the end: the seeded aspirin has no documents.
  seed->exec("DELETE FROM Items_stock WHERE Item_id = 'A'");
  booksCheck.Skip();
  seed->item("G", "Gauze roll");
  seed->unit("G", 1, "1");
  seed->part("K", "G", "3");
  seed->item("N", "Needle");
  seed->unit("N", 1, "1");
  // 24 rolls received and 2 kits of 3 rolls sold, both posted: 6 rolls out.
  auto posted = [&](int type, int number, const std::string& item, const char* in, const char* out) {
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) VALUES (1, ?, ?, ?, 0)",
               {type, number, kJan});
    seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
               "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (1, ?, ?, 1, ?, 0, 0, ?, 1, 1, 1, ?, ?, 0)",
               {type, number, item, kJan, C(in), C(out)});
    ASSERT_TRUE(seed->stock->DoMoveAndPostLedger("1", item, 0, 0, 1, C("1"), C(in), C(out), 2026, 1))
        << seed->stock->ErrorMsg;
    ASSERT_TRUE(seed->conn().commit());
  };
  posted(1, 60, "G", "24", "0");
  posted(7, 61, "K", "0", "2");
  // What the kit line took of its parts, as a sale records it.
  seed->exec("INSERT INTO Trans_kit_parts (Till, Store_id, Trans_type, Cashier_id, Trans_id, Row_id, Item_id, Batch_id, "
             "Exp_date, Kit_qty, Qty_out) VALUES (0, 1, 7, 0, 61, 1, 'G', 0, 0, 2, 6)");
  // A needle sale whose batch never moved: its documents say 4 below zero.
  seed->stockRow(1, "N", 0, 0, "0", "0");
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) VALUES (1, 2, 62, ?, 0)", {kJan});
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
             "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (1, 2, 62, 1, 'N', 0, 0, ?, 1, 1, 4, 0, 4, 0)",
             {kJan});
  const auto gauze = seed->row(1, "G");
  ASSERT_EQ(gauze, (stocktest::StockRow{C("24"), C("6"), C("0")}));
  const auto gauzeMonths = seed->ledgerRows(1, "G");
  const auto kitMonths = seed->ledgerRows(1, "K");

  TStockAdjust* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  const int voucher = f->CurrentKey().Trans_id;
  fill(*f, "");
  EXPECT_EQ(one->lastMessage(), "Items stock and Ledger Recalculated");
  // One line: the needles' 4, brought to 0.
  const auto filled = seed->conn().query(
      "SELECT Item_id, Batch_id, Qty_in, Qty_out, Qty FROM Trans_b WHERE Trans_type = 3 AND Trans_id = ? ORDER BY Row_id",
      {voucher});
  ASSERT_EQ(filled.rows.size(), 1u);
  EXPECT_EQ(filled.rows[0][0].AsString(), "N");
  EXPECT_EQ(filled.rows[0][1].AsInteger(), 0);
  EXPECT_EQ(filled.rows[0][2].AsCurrency(), C("4"));
  EXPECT_EQ(filled.rows[0][3].AsCurrency(), C("0"));
  EXPECT_EQ(filled.rows[0][4].AsCurrency(), C("4"));
  EXPECT_EQ(f->Lines().RecordCount(), 1);
  EXPECT_EQ(seed->row(1, "N"), (stocktest::StockRow{C("4"), C("4"), C("0")}));
  EXPECT_EQ(seed->ledgerRows(1, "N"), (std::vector<stocktest::LedgerRow>{{202601, C("0"), C("4"), C("4"), C("0")}}));
  // The rolls and the kit as the sale left them.
  EXPECT_EQ(seed->row(1, "G"), gauze);
  EXPECT_EQ(seed->ledgerRows(1, "G"), gauzeMonths);
  // A kit keeps no stock row of its own, before the fill and after it.
  EXPECT_EQ(seed->row(1, "K"), std::nullopt);
  EXPECT_EQ(seed->ledgerRows(1, "K"), kitMonths);
  ExpectBooksBalance(seed->conn());
}

// A batch the store's lines take out of without a stock row (a row lost, or lines brought
// in past the engine) is below zero all the same: the fill adjusts it and its rebuild writes
// the row. The fill repairs nothing else: batches elsewhere that lack their rows, in this
// store or another, are left as they were, for the recalculation to mend.
TEST_P(AdjustFill, ABatchWithoutAStockRowIsFilledAndNothingElseIsRepaired) {
  seed->exec("DELETE FROM Items_stock WHERE Item_id = 'A'");  // no documents: checked whole below
  booksCheck.Skip();
  for (const char* item : {"L", "X", "Y"}) {
    seed->item(item, item);
    seed->unit(item, 1, "1");
  }
  const auto line = [&](int store, int type, int number, const char* item, int batch, const char* in, const char* out) {
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) VALUES (?, ?, ?, ?, 0)",
               {store, type, number, kJan});
    seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
               "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (?, ?, ?, 1, ?, ?, 0, ?, 1, 1, 1, ?, ?, 0)",
               {store, type, number, item, batch, kJan, C(in), C(out)});
  };
  line(1, 2, 90, "L", 2, "0", "4");  // 4 issued from batch 2 of store 1, which has no row
  seed->stockRow(1, "L", 1, 0, "0", "0");
  line(1, 2, 93, "L", 1, "0", "2");  // 2 issued from batch 1, whose row says nothing moved
  line(1, 1, 91, "Y", 3, "5", "0");  // 5 received into store 1, no row
  line(2, 1, 92, "X", 4, "7", "0");  // 7 received into store 2, no row
  std::vector<TNegativeBatch> found;
  std::string error;
  ASSERT_TRUE(NegativeStockCandidates(seed->conn(), 1, found, error)) << error;
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].Item_id, "L");
  EXPECT_EQ(found[0].Batch_id, 1);
  EXPECT_EQ(found[0].Balance, C("-2"));
  EXPECT_EQ(found[1].Item_id, "L");
  EXPECT_EQ(found[1].Batch_id, 2);
  EXPECT_EQ(found[1].Balance, C("-4"));

  TStockAdjust* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  const int voucher = f->CurrentKey().Trans_id;
  fill(*f, "");
  EXPECT_EQ(one->lastMessage(), "Items stock and Ledger Recalculated");
  const auto filled = seed->conn().query(
      "SELECT Item_id, Batch_id, Qty_in FROM Trans_b WHERE Trans_type = 3 AND Trans_id = ? ORDER BY Row_id", {voucher});
  ASSERT_EQ(filled.rows.size(), 2u);
  for (int i : {0, 1}) {
    EXPECT_EQ(filled.rows[i][0].AsString(), "L");
    EXPECT_EQ(filled.rows[i][1].AsInteger(), i + 1);
    EXPECT_EQ(filled.rows[i][2].AsCurrency(), C(i ? "4" : "2"));
  }
  // Each batch brought to 0 (4 in, 4 out; 2 in, 2 out), and January's month: 6 in, 6 out.
  EXPECT_EQ(seed->row(1, "L", 1), (stocktest::StockRow{C("2"), C("2"), C("0")}));
  EXPECT_EQ(seed->row(1, "L", 2), (stocktest::StockRow{C("4"), C("4"), C("0")}));
  EXPECT_EQ(seed->ledgerRows(1, "L"), (std::vector<stocktest::LedgerRow>{{202601, C("0"), C("6"), C("6"), C("0")}}));
  // Untouched by the fill.
  EXPECT_EQ(seed->row(1, "Y", 3), std::nullopt);
  EXPECT_EQ(seed->row(2, "X", 4), std::nullopt);
  EXPECT_TRUE(seed->ledgerRows(1, "Y").empty());
  EXPECT_TRUE(seed->ledgerRows(2, "X").empty());

  // The recalculation mends those and leaves the filled batch as the fill left it.
  ASSERT_TRUE(seed->stock->RecalcItemsStock(false)) << seed->stock->ErrorMsg;
  EXPECT_EQ(seed->row(1, "L", 2), (stocktest::StockRow{C("4"), C("4"), C("0")}));
  EXPECT_EQ(seed->row(1, "Y", 3), (stocktest::StockRow{C("5"), C("0"), C("0")}));
  EXPECT_EQ(seed->row(2, "X", 4), (stocktest::StockRow{C("7"), C("0"), C("0")}));
  ExpectBooksBalance(seed->conn());
}

// Three needles sold with nothing posted in store 1: N1 2, N2 3, N3 5 below zero.
void SellNeedlesUnposted(stocktest::StockSession& seed) {
  seed.exec("DELETE FROM Items_stock WHERE Item_id = 'A'");  // the seeded aspirin has no documents
  for (const char* item : {"N1", "N2", "N3"}) {
    seed.item(item, item);
    seed.unit(item, 1, "1");
    seed.stockRow(1, item, 0, 0, "0", "0");
  }
  int number = 70;
  for (const auto& [item, out] : {std::pair{"N1", "2"}, std::pair{"N2", "3"}, std::pair{"N3", "5"}}) {
    seed.exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) VALUES (1, 2, ?, ?, 0)",
              {++number, kJan});
    seed.exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
              "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (1, 2, ?, 1, ?, 0, 0, ?, 1, 1, ?, 0, ?, 0)",
              {number, item, kJan, C(out), C(out)});
  }
}

const char* const kFillCut =
    "The fill stopped before its end: the batches filled so far are on this voucher, their stock and item ledger "
    "recalculated; the others are as they were. Press Fill Grid again to fill the rest on this voucher.";

// The voucher's lines as "item qty_in" in line order.
std::string FilledLines(stocktest::StockSession& seed, int voucher) {
  std::string out;
  for (const auto& r : seed.conn()
                           .query("SELECT Item_id, Qty_in FROM Trans_b WHERE Trans_type = 3 AND Trans_id = ? ORDER BY "
                                  "Row_id",
                                  {voucher})
                           .rows)
    out += r[0].AsString() + " " + r[1].AsCurrency().toString() + "|";
  return out;
}

// A fill cut part way (here a later slice refused) keeps the slices before it, whole, and
// says so; Fill Grid on the same voucher goes on with the rest, at the quantity first typed.
TEST_P(AdjustFill, AFillStoppedPartWayKeepsItsSlicesAndFillingAgainAddsTheRest) {
  SellNeedlesUnposted(*seed);
  booksCheck.Skip();  // checked whole at the end
  TStockAdjust* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  const int voucher = f->CurrentKey().Trans_id;
  stocktest::StockSession other(*database);
  db::SetSliceRows(1);
  int between = 0;
  db::SetBetweenSlicesHook([&] {
    // After N1's slice: N2's finds no ledger table.
    if (between++ == 0) other.exec("ALTER TABLE Items_ledger RENAME TO Items_ledger_away");
  });
  const std::size_t shown = errors();
  fill(*f, "6");
  db::SetBetweenSlicesHook(nullptr);
  db::SetSliceRows(0);
  other.exec("ALTER TABLE Items_ledger_away RENAME TO Items_ledger");
  const std::string said = errorSince(shown);
  EXPECT_NE(said.find(kFillCut), std::string::npos) << said;
  EXPECT_EQ(said.find("Items_ledger"), std::string::npos) << said;
  EXPECT_EQ(f->CutWorkText(), kFillCut);
  EXPECT_EQ(FilledLines(*seed, voucher), "N1 6|");
  EXPECT_EQ(seed->row(1, "N1"), (stocktest::StockRow{C("6"), C("2"), C("0")}));
  EXPECT_EQ(seed->row(1, "N2"), (stocktest::StockRow{C("0"), C("0"), C("0")}));
  // Fill Grid on the voucher asks, then goes on with N2 and N3 at the 6 first typed.
  one->t->click(*f, "btnFillGrid");
  EXPECT_EQ(one->t->lastDialog().text, "Items with negative stock will be adjusted to be zero.");
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
  EXPECT_EQ(one->lastMessage(), "Items stock and Ledger Recalculated");
  EXPECT_EQ(FilledLines(*seed, voucher), "N1 6|N2 6|N3 6|");
  EXPECT_EQ(f->CutWorkText(), "");
  EXPECT_EQ(seed->row(1, "N2"), (stocktest::StockRow{C("6"), C("3"), C("0")}));
  EXPECT_EQ(seed->row(1, "N3"), (stocktest::StockRow{C("6"), C("5"), C("0")}));
  EXPECT_EQ(seed->ledgerRows(1, "N3"), (std::vector<stocktest::LedgerRow>{{202601, C("0"), C("6"), C("5"), C("1")}}));
  // Complete, the voucher is filled once: Fill Grid does nothing more.
  const std::size_t dialogs = one->t->dialogs().size();
  one->t->click(*f, "btnFillGrid");
  EXPECT_EQ(one->t->dialogs().size(), dialogs);
  ExpectBooksBalance(seed->conn());
}

// The server stops after the first slice of a fill: the voucher, shown again in a new session
// (the screen opens on it), says where the fill stopped and how to go on, and Fill Grid
// completes it, every needle filled once.
TEST_P(AdjustFill, AFillCutShortIsSaidWhenTheScreenOpensAndFillingAgainCompletesIt) {
  RegisterStockAdjust();
  SellNeedlesUnposted(*seed);
  booksCheck.Skip();  // checked whole at the end
  TStockAdjust* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  const int voucher = f->CurrentKey().Trans_id;
  db::SetSliceRows(1);
  db::SetBetweenSlicesHook([] { throw std::runtime_error("the server stopped"); });
  fill(*f, "");
  db::SetBetweenSlicesHook(nullptr);
  db::SetSliceRows(0);
  EXPECT_EQ(FilledLines(*seed, voucher), "N1 2|");

  DocSession two(*database);
  two.settings->UseExpireDate = true;
  two.t->run([] { CallProc("StockAdjust"); });
  TStockAdjust* g = nullptr;
  two.t->run([&] { g = OpenDocumentScreen<TStockAdjust>(); });
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->CurrentKey().Trans_id, voucher) << "the voucher cut short is the one shown";
  EXPECT_EQ(g->CutWorkText(), kFillCut);
  two.t->click(*g, "btnFillGrid");
  ASSERT_TRUE(two.t->answerLast(ui::mrYes).ok()) << two.lastMessage();
  EXPECT_EQ(two.lastMessage(), "Items stock and Ledger Recalculated");
  EXPECT_EQ(FilledLines(*seed, voucher), "N1 2|N2 3|N3 5|");
  EXPECT_EQ(g->CutWorkText(), "");
  for (const char* item : {"N1", "N2", "N3"}) EXPECT_EQ(seed->row(1, item)->in - seed->row(1, item)->out, C("0")) << item;
  ExpectBooksBalance(seed->conn());
}

// With nothing below zero, Fill Grid says there is nothing to fill, and writes nothing.
TEST_P(AdjustFill, NothingBelowZeroIsSaidAsNothingToFill) {
  TStockAdjust* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  fill(*f, "");
  EXPECT_EQ(one->lastMessage(), "No batch of this store is below zero: there is nothing to fill.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 3"), 0);
  EXPECT_EQ(f->CutWorkText(), "");
}

// The fill holds nothing between its slices: another session's receipt, in a person's
// time, goes through there, and both land.
TEST_P(AdjustFill, AnotherSessionSavesBetweenTheFillsSlices) {
  seed->exec("DELETE FROM Items_stock WHERE Item_id = 'A'");  // no documents: checked whole below
  booksCheck.Skip();
  for (const char* item : {"N1", "N2"}) {
    seed->item(item, item);
    seed->unit(item, 1, "1");
    seed->stockRow(1, item, 0, 0, "0", "0");
  }
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) VALUES (1, 2, 80, ?, 0)", {kJan});
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
             "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (1, 2, 80, 1, 'N1', 0, 0, ?, 1, 1, 2, 0, 2, 0), "
             "(1, 2, 80, 2, 'N2', 0, 0, ?, 1, 1, 3, 0, 3, 0)",
             {kJan, kJan});
  TStockAdjust* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  stocktest::StockSession other(*database);
  db::SetSliceRows(1);
  int between = 0;
  bool saved = false;
  db::SetBetweenSlicesHook([&] {
    if (between++ != 0) return;
    db::ScopedAnswerLimit beside(testlimits::SaveBesideTask());
    db::Connection& c = other.conn();
    saved = c.beginUnit() &&
            c.exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) VALUES (1, 1, 81, ?, 0)", {kJan}) &&
            c.exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
                   "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (1, 1, 81, 1, 'A', 9, 0, ?, 1, 1, 5, 5, 0, 0)",
                   {kJan}) &&
            other.stock->DoMoveAndPostLedger("1", "A", 9, 0, 1, C("1"), C("5"), {}, 2026, 1) && c.commit();
    if (!saved) c.rollback();
  });
  fill(*f, "");
  db::SetBetweenSlicesHook(nullptr);
  db::SetSliceRows(0);
  EXPECT_EQ(one->lastMessage(), "Items stock and Ledger Recalculated");
  EXPECT_TRUE(saved) << other.stock->ErrorMsg;
  EXPECT_GE(between, 1);
  EXPECT_EQ(f->Lines().RecordCount(), 2);
  EXPECT_EQ(seed->row(1, "N1"), (stocktest::StockRow{C("2"), C("2"), C("0")}));
  EXPECT_EQ(seed->row(1, "N2"), (stocktest::StockRow{C("3"), C("3"), C("0")}));
  EXPECT_EQ(row(9), (stocktest::StockRow{C("5"), C("0"), C("0")}));
  ExpectBooksBalance(seed->conn());
}

DOCUMENT_ENGINES(AdjustFill);

// Fill Grid over more item ledgers than a PostgreSQL server's lock table holds at once: 3000
// needles sold in store 1 with nothing posted (each 2 below zero), every one also kept in six
// other stores. The fill takes a slice's locks at a time, another session's save goes
// through between two slices, and every needle ends at 2 in, 2 out.
TEST(AdjustFillLockTable, FillsMoreBatchesThanTheServerCanLockAtOnceWhileAnotherSessionSaves) {
  if (!std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  stocktest::SmallLockTable server(20, 100);
  ASSERT_FALSE(server.dsn().empty()) << "the server with a small lock table did not start";
  stocktest::DsnFor dsn(server.dsn());
  {
    stocktest::TestDatabase database(db::Kind::Postgres);
    ASSERT_TRUE(database.available());
    stocktest::StockSession seed(database);
    seed.exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) SELECT n, 'م' || n, 'Store ' || n FROM "
              "generate_series(1, 7) n ON CONFLICT DO NOTHING");
    seed.exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece') ON CONFLICT DO NOTHING");
    seed.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Is_asm) SELECT 'N' || LPAD(n::TEXT, 4, '0'), "
              "'إبرة ' || n, 'Needle ' || n, 1, 0 FROM generate_series(1, 3000) n");
    seed.exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
              "SELECT st.Store_id, i.Item_id, 0, 0, 0, 0, 0 FROM Stores st CROSS JOIN Items i");
    seed.exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_id, Trans_date, Deleted) VALUES (1, 2, 1, ?, 0)", {kJan});
    seed.exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
              "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) SELECT 1, 2, 1, ROW_NUMBER() OVER (ORDER BY Item_id), "
              "Item_id, 0, 0, ?, 1, 1, 2, 0, 2, 0 FROM Items",
              {kJan});
    seed.item("X", "Gloves");
    seed.unit("X", 1, "1");
    DocSession one(database);
    stocktest::StockSession other(database);
    TStockAdjust* f = one.open<TStockAdjust>(true);
    ASSERT_NE(f, nullptr);
    one.event([&] {
      if (!f->Header().IsEditing()) f->Header().Edit();
      f->Header().FieldByName("Trans_date").setAsInteger(kJan);
      f->Header().Post();
    });
    const int voucher = f->CurrentKey().Trans_id;
    ASSERT_GT(voucher, 0);
    int between = 0;
    bool saved = false;
    db::SetBetweenSlicesHook([&] {
      if (between++ != 0) return;
      // A receipt of 5 gloves into store 2 in a person's time.
      db::ScopedAnswerLimit beside(testlimits::SaveBesideTask());
      db::Connection& c = other.conn();
      saved = c.beginUnit() &&
              c.exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_id, Trans_date, Deleted) VALUES (2, 1, 9, ?, 0)", {kJan}) &&
              c.exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
                     "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (2, 1, 9, 1, 'X', 0, 0, ?, 1, 1, 5, 5, 0, 0)",
                     {kJan}) &&
              other.stock->DoMoveAndPostLedger("2", "X", 0, 0, 1, stocktest::C("1"), stocktest::C("5"), {}, 2026, 1) &&
              c.commit();
      if (!saved) c.rollback();
    });
    FillAsTheUserDoes(one, *f, "");
    db::SetBetweenSlicesHook(nullptr);
    EXPECT_EQ(one.lastMessage(), "Items stock and Ledger Recalculated");
    EXPECT_GT(between, 1);
    EXPECT_TRUE(saved) << other.stock->ErrorMsg;
    const auto lines = seed.conn().query("SELECT COUNT(*), SUM(Qty_in) FROM Trans_b WHERE Trans_type = 3 AND Trans_id = ?",
                                         {voucher});
    EXPECT_EQ(lines.rows[0][0].AsInteger(), 3000);
    EXPECT_EQ(lines.rows[0][1].AsCurrency(), stocktest::C("6000"));
    const auto store1 = seed.conn().query(
        "SELECT COUNT(*), SUM(Qty_in), SUM(Qty_out) FROM Items_stock WHERE Store_id = 1 AND Item_id LIKE 'N%'");
    EXPECT_EQ(store1.rows[0][0].AsInteger(), 3000);
    EXPECT_EQ(store1.rows[0][1].AsCurrency(), stocktest::C("6000"));
    EXPECT_EQ(store1.rows[0][2].AsCurrency(), stocktest::C("6000"));
    EXPECT_EQ(seed.row(1, "N3000"), (stocktest::StockRow{stocktest::C("2"), stocktest::C("2"), stocktest::C("0")}));
    EXPECT_EQ(seed.ledgerRows(1, "N3000"),
              (std::vector<stocktest::LedgerRow>{{202601, stocktest::C("0"), stocktest::C("2"), stocktest::C("2"), stocktest::C("0")}}));
    EXPECT_EQ(seed.row(2, "X"), (stocktest::StockRow{stocktest::C("5"), stocktest::C("0"), stocktest::C("0")}));
    ExpectBooksBalance(seed.conn());
  }
}

}  // namespace
}  // namespace docstest
