// A batch number typed into a line's batch cell, as a pharmacist types it, on the sales
// invoice, the cash invoice, the booking, the outlay voucher and the transfer: one of the
// store's batches of the item fills the line's expiry (and the batch's sales price where the
// screen's picker gives it) and the line saves out of that batch; a number the store holds no
// batch of for the item, or one that two expiry dates share, is refused naming it in the
// session's language, the typing kept in its cell, and nothing is written.
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include <algorithm>
#include <functional>
#include <string>

#include "DocumentSession.h"
#include "platform/ui/controls/DBGrid.h"
#include "sales/CashSale.h"
#include "sales/ItemBooking.h"
#include "sales/SalesInvoice.h"
#include "stock/StockOut.h"
#include "stock/StockTransfer.h"

namespace docstest {
namespace {

class TypedBatchTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main'), (2, 'الفرع', 'Branch')");
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active, Max_credits) VALUES "
               "(0, '0', 'عميل نقدي', 'Sales Cash Customer', 1, 0), (1, 'C1', 'عميل', 'Client', 1, 0)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box')");
    // Drops: dated, 10 a box; batch 7 sells at 12 a box.
    seed->item("D", "Drops");
    seed->unit("D", 1, "1", "6", "10");
    seed->exec("UPDATE Items SET Use_date = 1, Has_VAT = 0");
    seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
               "('D', 1, 7, 20271231, 6, 12)");
    seed->stockRow(1, "D", 7, 20271231, "20", "0");
    seed->stockRow(1, "D", 9, 20270630, "5", "0");  // one number, two expiry dates
    seed->stockRow(1, "D", 9, 20280630, "5", "0");
    seed->stockRow(2, "D", 8, 20290101, "5", "0");  // another store's batch
    one = std::make_unique<DocSession>(*database);
    one->settings->UseExpireDate = true;
    one->settings->CashCustomer = 0;
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
    one.reset();
    seed.reset();
    database.reset();
  }

  // A cell of the current new line typed and left with Enter, as the browser sends it.
  bool type(TDocumentScreen& f, const std::string& field, const std::string& value) {
    const std::size_t shown = one->t->messages().size();
    one->t->event(f, "G", "gridedit",
                  "{\"row\":" + std::to_string(f.Lines().RecNo() - 1) + ",\"field\":\"" + field + "\",\"value\":\"" +
                      value + "\"}");
    return one->t->messages().size() == shown;
  }
  int count(const std::string& sql) { return static_cast<int>(one->scalar(sql).AsInteger()); }
  Currency money(const std::string& sql) {
    const db::Value v = one->scalar(sql);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
};

// A screen whose lines take a dated item out of one of the store's batches.
struct TBatchLineScreen {
  const char* name;
  std::function<TDocumentScreen*(DocSession&)> open;
  const char* price;  // the line's price once the batch is taken (the item's box sells at 10)
};

// The header's column set and left in edit, as typed into its box.
TDocumentScreen* withHeader(DocSession& s, TDocumentScreen* f, const char* field, int value) {
  if (f)
    s.event([&] {
      if (!f->Header().IsEditing()) f->Header().Edit();
      f->Header().FieldByName(field).setAsInteger(value);
    });
  return f;
}

const TBatchLineScreen kScreens[] = {
    // The sale's picker gives the batch's price.
    {"sales invoice", [](DocSession& s) { return withHeader(s, s.open<TSalesInvoice>(true), "Cust_id", 1); }, "12"},
    {"cash invoice", [](DocSession& s) { return static_cast<TDocumentScreen*>(s.open<TSalesCashInvoice>(true)); }, "12"},
    // The booking's picker keeps the line's price.
    {"booking", [](DocSession& s) { return withHeader(s, s.open<TBookEdit>(true), "Cust_id", 1); }, "10"},
    // Stock vouchers take the batch's prices with its expiry.
    {"outlay voucher", [](DocSession& s) { return static_cast<TDocumentScreen*>(s.open<TStockOut>(true)); }, "12"},
    {"transfer", [](DocSession& s) { return withHeader(s, s.open<TStockTransfer>(true), "TStore_id", 2); }, "12"},
};

TEST_P(TypedBatchTest, ABatchOfTheStoreFillsItsExpiryAndAnyOtherNumberIsRefusedNamingIt) {
  struct Case {
    const char* name;
    const char* typed;
    bool arabic;
    const char* refusal;  // empty: taken
  } cases[] = {
      {"a batch of the store", "7", false, ""},
      {"no such batch", "99", false,
       "There is no batch 99 of item D in this store. Type a batch the item has here, or press Space in the batch "
       "cell to choose one."},
      {"no such batch, in Arabic", "99", true,
       "لا توجد التشغيلة 99 للصنف D في هذا المخزن. اكتب رقم تشغيلة موجودة للصنف أو اضغط المسافة في خانة التشغيلة "
       "للاختيار."},
      {"a batch of another store", "8", false,
       "There is no batch 8 of item D in this store. Type a batch the item has here, or press Space in the batch cell "
       "to choose one."},
      {"one number with two expiry dates", "9", false,
       "Batch 9 of item D has more than one expiry date in this store. Press Space in the batch cell to choose one."},
      {"the same, in Arabic", "9", true,
       "للتشغيلة 9 من الصنف D أكثر من تاريخ صلاحية في هذا المخزن. اضغط المسافة في خانة التشغيلة لاختيار إحداها."},
  };
  int sold = 0;  // lines saved out of batch 7 so far, 2 boxes each
  for (const TBatchLineScreen& screen : kScreens)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(screen.name) + ": " + c.name);
      one->module->RTL = c.arabic;
      TDocumentScreen* f = screen.open(*one);
      ASSERT_NE(f, nullptr);
      ASSERT_TRUE(one->event([&] { f->Lines().Append(); }));
      ASSERT_TRUE(type(*f, "Item_id", "D")) << one->lastMessage();
      // In the order of the grid's columns: the item, its batch, then the quantity.
      const bool taken = type(*f, "Batch_id", c.typed);
      db::Dataset& l = f->Lines();
      if (!*c.refusal) {
        ASSERT_TRUE(taken) << one->lastMessage();
        EXPECT_EQ(l.FieldByName("Batch_id").AsInteger(), 7);
        EXPECT_EQ(l.FieldByName("Exp_date").AsInteger(), 20271231);
        EXPECT_EQ(l.FieldByName("Price").AsCurrency(), C(screen.price));
        ASSERT_TRUE(type(*f, "Qty", "2")) << one->lastMessage();
        one->t->event(*f, "G", "gridpost");
        ASSERT_FALSE(l.IsEditing()) << one->lastMessage();
        sold += 2;
        EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Item_id = 'D' AND Batch_id = 7 AND Exp_date = 20271231"),
                  sold / 2);
        EXPECT_EQ(seed->row(1, "D", 7, 20271231)->out, C(std::to_string(sold).c_str()));
      } else {
        EXPECT_FALSE(taken);
        EXPECT_EQ(one->lastMessage(), c.refusal);
        // The typing stays in its cell to be mended; the line holds no batch or expiry.
        EXPECT_EQ(f->Grid().cellText(l.RecNo() - 1, *f->Grid().column("Batch_id")), c.typed);
        EXPECT_EQ(l.FieldByName("Batch_id").AsInteger(), 0);
        EXPECT_EQ(l.FieldByName("Exp_date").AsInteger(), 0);
        // Saved as it stands, the line is refused too: nothing is written anywhere.
        ASSERT_TRUE(type(*f, "Qty", "2")) << one->lastMessage();
        one->t->event(*f, "G", "gridpost");
        EXPECT_TRUE(l.IsEditing());
        EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Item_id = 'D'"), sold / 2);
        EXPECT_EQ(money("SELECT SUM(Qty_out) FROM Items_stock WHERE Item_id = 'D'"), C(std::to_string(sold).c_str()));
        one->event([&] { l.Cancel(); });
      }
      one->event([&] { f->Close(); });
    }
  one->module->RTL = false;
  EXPECT_EQ(sold, 10);
}

// Where the expiry is a cell of its own (the outlay voucher, the transfer, the till), an
// expiry typed first tells which of the batches sharing a number the line means.
TEST_P(TypedBatchTest, AnExpiryTypedFirstChoosesAmongBatchesSharingANumber) {
  TDocumentScreen* f = one->open<TStockOut>(true);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->event([&] { f->Lines().Append(); }));
  ASSERT_TRUE(type(*f, "Item_id", "D")) << one->lastMessage();
  ASSERT_TRUE(type(*f, "Exp_date", "20280630")) << one->lastMessage();
  ASSERT_TRUE(type(*f, "Batch_id", "9")) << one->lastMessage();
  EXPECT_EQ(f->Lines().FieldByName("Exp_date").AsInteger(), 20280630);
  ASSERT_TRUE(type(*f, "Qty", "4")) << one->lastMessage();
  one->t->event(*f, "G", "gridpost");
  ASSERT_FALSE(f->Lines().IsEditing()) << one->lastMessage();
  EXPECT_EQ(seed->row(1, "D", 9, 20280630)->out, C("4"));
  EXPECT_EQ(seed->row(1, "D", 9, 20270630)->out, Currency{});
}

// A kit holds no batch: a batch typed on a kit's line, on each screen that sells kits, is
// refused saying where its part comes from; with the cell left empty the line saves, its
// drops taken from the batch sooner to expire, as every kit line takes them: the five of 9
// of 30 June 2027 go to the first five kits, the sixth takes one of 7 of 31 December 2027.
TEST_P(TypedBatchTest, ABatchTypedOnAKitsLineIsRefusedAndTheKitTakesItsPartsOwnBatches) {
  seed->item("K", "Eye care kit", true);
  seed->unit("K", 1, "1", "0", "15");
  seed->part("K", "D", "1");
  struct Case {
    const char* name;
    bool arabic;
    const char* refusal;
  } cases[] = {
      {"in English", false,
       "Kit K takes each part from the part's own batches, sooner to expire first, so its line takes no batch. Leave "
       "the batch cell empty."},
      {"in Arabic", true,
       "الطقم K يأخذ كل مكوّن من تشغيلات المكوّن نفسه، الأقرب انتهاءً أولاً، فلا يأخذ سطره تشغيلة. اترك خانة "
       "التشغيلة فارغة."},
  };
  int kits = 0;
  for (const TBatchLineScreen& screen : kScreens) {
    if (std::string(screen.name) == "outlay voucher" || std::string(screen.name) == "transfer") continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(screen.name) + ": " + c.name);
      one->module->RTL = c.arabic;
      TDocumentScreen* f = screen.open(*one);
      ASSERT_NE(f, nullptr);
      ASSERT_TRUE(one->event([&] { f->Lines().Append(); }));
      ASSERT_TRUE(type(*f, "Item_id", "K")) << one->lastMessage();
      EXPECT_FALSE(type(*f, "Batch_id", "7"));
      EXPECT_EQ(one->lastMessage(), c.refusal);
      ASSERT_TRUE(type(*f, "Batch_id", "")) << one->lastMessage();
      ASSERT_TRUE(type(*f, "Qty", "1")) << one->lastMessage();
      one->t->event(*f, "G", "gridpost");
      ASSERT_FALSE(f->Lines().IsEditing()) << one->lastMessage();
      ++kits;
      EXPECT_EQ(seed->row(1, "D", 9, 20270630)->out, C(std::to_string(std::min(kits, 5)).c_str()));
      EXPECT_EQ(seed->row(1, "D", 7, 20271231)->out, C(kits > 5 ? "1" : "0"));
      one->event([&] { f->Close(); });
    }
  }
  one->module->RTL = false;
  EXPECT_EQ(kits, 6);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_kit_parts WHERE Item_id = 'D' AND Batch_id = 9 AND Exp_date = 20270630"),
            5);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_kit_parts WHERE Item_id = 'D' AND Batch_id = 7 AND Exp_date = 20271231"),
            1);
}

DOCUMENT_ENGINES(TypedBatchTest);

}  // namespace
}  // namespace docstest
