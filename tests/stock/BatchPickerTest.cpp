// The batch picker: which batches qualify and in which order, the single batch taken
// without a dialog, the choice handed to the caller, and the batch found by its month.
#include <gtest/gtest.h>

#include "frame/documents/DocumentSession.h"
#include "platform/ui/MessageBox.h"
#include "stock/BatchPicker.h"

namespace docstest {
namespace {

// Stands in for a document screen that calls the picker: `line` plays the caller's current line,
// whose batch and expiry fields the picker may fill in.
class BatchPicker : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // A skip inside the base SetUp returns only from that function, so without this check the
    // seeding below would go on in a skipped test.
    if (IsSkipped()) return;
    seed->item("P", "Paracetamol");
    seed->unit("P", 1, "1", "1", "2");
    seed->unit("P", 2, "10", "10", "20");
    line.AddField("Batch_id", db::FieldType::Integer);
    line.AddField("Exp_date", db::FieldType::Integer);
    line.CreateDataSet();
    line.Append();
    line.FieldByName("Batch_id").setAsInteger(0);
    line.FieldByName("Exp_date").setAsInteger(0);
    // Posted, so the line starts out of edit with both fields 0. A test can then see whether the
    // picker put it in edit.
    line.Post();
  }
  void batchPrice(int batch, int exp, int unit, const char* purch, const char* sales) {
    // The values follow the column list, unit before batch, and not the order of this function's
    // parameters.
    seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) "
               "VALUES ('P', ?, ?, ?, ?, ?)",
               {unit, batch, exp, C(purch), C(sales)});
  }
  // A closed picker can still be among the session's forms, so it is passed over. Null means that
  // none is open.
  TUniFormSelectItemStock* openPicker() {
    for (ui::Form* f : one->t->session().forms())
      if (auto* p = dynamic_cast<TUniFormSelectItemStock*>(f); p && !p->closed()) return p;
    return nullptr;
  }
  // Opens the picker for P in store 1 and answers the stock it hands back at once.
  Currency select(bool allowZero, int unit, Currency& price, TBatchPickerCallback cb = {}) {
    // When the picker has to ask, the stock answered here is 0 and the choice arrives later
    // through the callback. Whatever the callback captures by reference must therefore outlive
    // this call.
    Currency stock;
    one->event([&] {
      stock = SelectItemStockBatch(std::move(cb), 1, "P", allowZero, unit, price, line.FieldByName("Exp_date"),
                                   line.FieldByName("Batch_id"));
    });
    return stock;
  }
  // Keeps the picker's row order, which the tests compare, and leaves its cursor past the last
  // row. No open picker also gives an empty list, so a test that expects no rows must check for
  // the picker separately.
  std::vector<std::pair<int, int>> listed() {
    std::vector<std::pair<int, int>> out;
    TUniFormSelectItemStock* p = openPicker();
    if (!p || !p->Rows()) return out;
    db::Dataset& r = *p->Rows();
    for (r.First(); !r.Eof(); r.Next())
      out.emplace_back(static_cast<int>(r.FieldByName("Batch_id").AsInteger()),
                       static_cast<int>(r.FieldByName("Exp_date").AsInteger()));
    return out;
  }
  db::Dataset line;
};

TEST_P(BatchPicker, OneBatchIsTakenWithoutADialog) {
  seed->stockRow(1, "P", 7, 20270131, "9", "2");
  seed->stockRow(2, "P", 8, 20270131, "50", "0");  // another store's batch
  batchPrice(7, 20270131, 1, "1.5", "2.75");
  Currency price;
  // 9 in less 2 out. Store 2's batch does not count, otherwise there would be two to choose from
  // and a dialog.
  EXPECT_EQ(select(false, 1, price), C("7"));
  EXPECT_EQ(openPicker(), nullptr);
  EXPECT_TRUE(one->t->messages().empty());
  EXPECT_EQ(line.FieldByName("Batch_id").AsInteger(), 7);
  EXPECT_EQ(line.FieldByName("Exp_date").AsInteger(), 20270131);
  // The batch is written to the line but not posted; saving it is left to the caller.
  EXPECT_EQ(line.State(), db::DatasetState::Edit);
  // The batch's own price for unit 1, not the 2 of the item's unit.
  EXPECT_EQ(price, C("2.75"));
}

TEST_P(BatchPicker, BatchesWithStockAndWithAllowZeroThoseThatMoved) {
  seed->stockRow(1, "P", 3, 20270101, "3", "0");
  seed->stockRow(1, "P", 1, 20270301, "5", "0");
  seed->stockRow(1, "P", 2, 20270201, "4", "4");  // received and fully issued
  seed->stockRow(1, "P", 4, 20270401, "0", "0");  // never moved
  seed->stockRow(1, "P", 1, 20260101, "1", "0");  // the same batch number, earlier expiry
  struct Case {
    bool allowZero;
    std::vector<std::pair<int, int>> rows;
  };
  // Rows go by batch number and then by expiry: batch 3 comes last although it expires before
  // batch 2. Batch 4 is missing even with zero allowed, because nothing ever moved in it.
  for (const Case& c : {Case{false, {{1, 20260101}, {1, 20270301}, {3, 20270101}}},
                        Case{true, {{1, 20260101}, {1, 20270301}, {2, 20270201}, {3, 20270101}}}}) {
    SCOPED_TRACE(c.allowZero);
    Currency price;
    EXPECT_EQ(select(c.allowZero, 1, price), C("0"));
    EXPECT_EQ(listed(), c.rows);
    // A picker left open would only be brought forward by the next call, with the first case's
    // rows still in it.
    one->event([&] { openPicker()->Close(); });
  }
}

TEST_P(BatchPicker, NoBatchSaysNoRecordsAndShowsTheEmptyPicker) {
  seed->stockRow(1, "P", 4, 20270401, "0", "0");
  Currency price;
  EXPECT_EQ(select(false, 1, price), C("0"));
  EXPECT_EQ(one->lastMessage(), "No Records");
  ASSERT_NE(openPicker(), nullptr);
  EXPECT_TRUE(listed().empty());
}

TEST_P(BatchPicker, ChoosingHandsBackTheMainUnitAndThePricesOfTheUnitPassed) {
  seed->stockRow(1, "P", 1, 20270101, "5", "0");
  seed->stockRow(1, "P", 2, 20270201, "30", "10");
  batchPrice(2, 20270201, 2, "11", "23.5");
  int unit = -1, batch = 0, exp = 0, calls = 0;
  Currency stock, chosenPrice;
  Currency price;
  // Runs on the OK click further down, after select has returned, and writes into the test's
  // locals.
  select(false, 2, price, [&](TUniFormSelectItemStock& p, int result) {
    ++calls;
    EXPECT_EQ(result, ui::mrOk);
    unit = p.SelUnit_id;
    batch = p.SelBatch_id;
    exp = p.SelExp_date;
    stock = p.SelStock;
    chosenPrice = p.SelPrice;
  });
  TUniFormSelectItemStock* p = openPicker();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Rows()->RecordCount(), 2);
  // The rows show the prices of the unit the caller passed (the second unit).
  ASSERT_TRUE(one->t->event(*p, "G", "gridrow", R"({"row":1})").ok());
  // The grid counts rows from 0, so row 1 is batch 2, the one with prices for unit 2.
  EXPECT_EQ(p->Rows()->FieldByName("Price").AsCurrency(), C("23.5"));
  EXPECT_EQ(p->Rows()->FieldByName("Cost").AsCurrency(), C("11"));
  ASSERT_TRUE(one->t->click(*p, "btnOk").ok());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(unit, 1) << "the item's main unit";
  EXPECT_EQ(batch, 2);
  EXPECT_EQ(exp, 20270201);
  // 30 in less 10 out, counted in the main unit. The price next to it is still that of the second
  // unit.
  EXPECT_EQ(stock, C("20"));
  EXPECT_EQ(chosenPrice, C("23.5"));
}

TEST_P(BatchPicker, WithoutAUnitTheRowsShowThePurchaseLinesPrices) {
  seed->stockRow(1, "P", 1, 20270101, "5", "0");
  seed->stockRow(1, "P", 2, 20270201, "5", "0");
  // Type 5 is the purchase line, and only batch 2 has one. With unit 0, batch 1 therefore shows
  // price 0 and does not fall back on the item's unit price of 2.
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
             "Unit_id, Unit_qty, Qty, Cost, Price) VALUES (1, 5, 1, 1, 'P', 2, 20240101, 20270201, 1, 1, 5, 1.25, 3.5)");
  Currency price;
  select(false, 0, price);
  TUniFormSelectItemStock* p = openPicker();
  ASSERT_NE(p, nullptr);
  db::Dataset& r = *p->Rows();
  ASSERT_TRUE(r.Locate("Batch_id", db::Value(2)));
  EXPECT_EQ(r.FieldByName("Cost").AsCurrency(), C("1.25"));
  EXPECT_EQ(r.FieldByName("Price").AsCurrency(), C("3.5"));
  ASSERT_TRUE(r.Locate("Batch_id", db::Value(1)));
  EXPECT_EQ(r.FieldByName("Price").AsCurrency(), C("0"));
}

TEST_P(BatchPicker, AnOpenPickerComesForwardAndAChoiceAfterAChangeOfUserIsDropped) {
  seed->stockRow(1, "P", 1, 20270101, "5", "0");
  seed->stockRow(1, "P", 2, 20270201, "5", "0");
  int calls = 0;
  Currency price;
  select(false, 1, price, [&](TUniFormSelectItemStock&, int) { ++calls; });
  ASSERT_NE(openPicker(), nullptr);
  one->t->clearMessages();
  // The second callback would add 100, so the final 0 shows that neither caller was answered: this
  // one was not taken on, and the first was dropped once the user changed.
  EXPECT_EQ(select(false, 1, price, [&](TUniFormSelectItemStock&, int) { calls += 100; }), C("0"));
  EXPECT_FALSE(one->t->ops("form.front").empty());
  one->module->UserInfo->User_ID = 8;
  ASSERT_TRUE(one->t->click(*openPicker(), "btnOk").ok());
  EXPECT_EQ(calls, 0);
}

TEST_P(BatchPicker, FindByExpiryMonth) {
  seed->stockRow(1, "P", 1, 20270315, "2", "2");  // the 15th, no stock
  seed->stockRow(1, "P", 2, 20270320, "4", "0");  // the 20th
  seed->stockRow(1, "P", 3, 0, "6", "0");         // no expiry
  seed->item("Q", "Quinine");
  seed->stockRow(1, "Q", 9, 20280110, "1", "0");  // the only batch of Q
  struct Case {
    const char* what;
    std::string item;
    int month;
    Currency stock;
    // Both are passed in and out. Expiry enters as a month, such as 202703, and leaves as a day,
    // such as 20270320; without a match it becomes the 28th, a day every month has. A batch still
    // at 77 was not touched.
    int batch, exp;  // after the call (batch starts at 77)
  };
  const std::vector<Case> cases = {
      {"a later day when the earlier has no stock", "P", 202703, C("4"), 2, 20270320},
      {"no batch of the month: the 28th", "P", 202704, C("0"), 77, 20270428},
      {"no expiry", "P", 0, C("6"), 3, 0},
      {"below zero: nothing", "P", -1, C("0"), 77, -1},
      {"a single batch of that month", "Q", 202801, C("1"), 9, 20280110},
      {"a single batch of another month", "Q", 202802, C("0"), 77, 20280228},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int batch = 77, exp = c.month;
    Currency price, stock;
    ASSERT_TRUE(one->event([&] { stock = FindItemStockBatchByExpiry(1, c.item, batch, price, exp); }));
    EXPECT_EQ(stock, c.stock);
    EXPECT_EQ(batch, c.batch);
    EXPECT_EQ(exp, c.exp);
  }
  // None of the cases may open the dialog, not even when the month has no batch.
  EXPECT_EQ(openPicker(), nullptr);
}

DOCUMENT_SQLITE(BatchPicker);

}  // namespace
}  // namespace docstest
