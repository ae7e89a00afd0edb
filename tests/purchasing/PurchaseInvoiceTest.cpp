// The purchase invoice screen headless: header checks, the postings of lines and header
// (stock, item ledger, order delivery, vendor ledger, payment voucher, cash box) and their
// reversal, refusals that leave every table as it was, line entry and checks, deletes,
// the removal on close, and the list's own rules.
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include <atomic>
#include <latch>
#include <thread>

#include "DocumentSession.h"
#include "engines/stock/ItemChecks.h"
#include "frame/documents/DocumentMoney.h"
#include "foundation/routines/CashBoxTexts.h"
#include "foundation/routines/Dates.h"
#include "frame/dialogs/AskFor.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "purchasing/PurchaseInvoice.h"
#include "support/ExpectBooksBalance.h"

namespace docstest {
namespace {

class PurchaseInvoiceTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main'), "
               "(2, 'الفرع', 'Branch')");
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES "
               "(0, '0', 'مورد عام', 'General vendor', 1), (1, 'V100', 'مورد أول', 'First vendor', 1), "
               "(2, 'V200', 'مورد موقوف', 'Suspended vendor', 0)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'كرتونة', 'Carton')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "10", "10");
    seed->unit("A", 2, "12", "100", "100");
    seed->item("K", "Kit", true);
    seed->unit("K", 1, "1", "1", "1");
    seed->exec("UPDATE Items SET Has_VAT = 0");
    seed->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('A', '622001')");
    one = std::make_unique<DocSession>(*database);
    today = TodayIntDate();
    purchasesMoveCash(false);
    booksCheck.Start(*seed);
  }
  // The company setting, in the session's record and in the table the vouchers read.
  void purchasesMoveCash(bool on) {
    one->settings->PurchaseAffectCashBox = on;
    seed->exec("DELETE FROM Settings WHERE Setting_id = 186");
    seed->exec("INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) "
               "VALUES (186, 'PurchaseAffectCashBox', ?, 0, -1)",
               {on ? "True" : "False"});
  }
  // The books of the whole database against their documents, seeded rows aside.
  void expectBooks() { booksCheck.Expect(); }
  void TearDown() override {
    booksCheck.Check();
    SetItemPicker({});
    one.reset();
    seed.reset();
    database.reset();
  }

  TPurchaseInvoice* open(bool fresh = true) {
    TPurchaseInvoice* f = one->open<TPurchaseInvoice>(false);
    if (f && fresh) one->event([&] { f->AddInvoice(); });
    return f;
  }
  bool set(TPurchaseInvoice& f, const char* field, const db::Value& v) {
    return one->event([&] {
      if (!f.Header().IsEditing()) f.Header().Edit();
      f.Header().FieldByName(field).setValue(v);
    });
  }
  bool vendor(TPurchaseInvoice& f, const std::string& code) {
    return one->event([&] {
      f.VendorCodeBox().Text = code;
      f.ResolveVendorCode();
    });
  }
  bool save(TPurchaseInvoice& f) {
    const std::size_t shown = one->t->messages().size();
    one->event([&] {
      if (f.Header().IsEditing()) f.Header().Post();
    });
    return one->t->messages().size() == shown && !f.Header().IsEditing();
  }
  // One line typed into the grid: item, unit, quantities and price (units are stored
  // with their cost equal to their price, so the price typed is the net cost).
  bool line(TPurchaseInvoice& f, const char* item, const char* qty, const char* price, int unit = 1,
            const char* bonus = "0", int batch = 0, int exp = 0) {
    const std::size_t shown = errors();
    if (!one->t->event(f, "G", "gridinsert", R"({"append":true})").ok()) return false;
    const int row = f.Lines().RecNo() - 1;
    auto edit = [&](const std::string& field, const std::string& value) {
      one->t->event(f, "G", "gridedit",
                    "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
    };
    if (!f.Lines().IsEditing()) return false;
    edit("Item_id", item);
    if (unit != 1) edit("Unit_id", std::to_string(unit));
    edit("Qty", qty);
    edit("Bonus_Qty", bonus);
    edit("Price", price);
    if (batch) edit("Batch_id", std::to_string(batch));
    if (exp) edit("Exp_date", std::to_string(exp));
    one->t->event(f, "G", "gridpost");
    return errors() == shown && !f.Lines().IsEditing();
  }
  // Error boxes shown so far (the price questions after a save are not errors).
  std::size_t errors() {
    std::size_t n = 0;
    for (const auto& d : one->t->dialogs()) n += d.kind != "confirm";
    return n;
  }
  // An invoice of vendor V100 with one line of qty boxes of A at price.
  TPurchaseInvoice* invoice(const char* qty, const char* price) {
    TPurchaseInvoice* f = open();
    if (!f) return nullptr;
    EXPECT_TRUE(vendor(*f, "V100"));
    EXPECT_TRUE(line(*f, "A", qty, price)) << one->lastMessage();
    return f;
  }
  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  int count(const std::string& sql, const db::Params& p = {}) { return static_cast<int>(one->scalar(sql, p).AsInteger()); }
  Currency stockIn(int batch = 0, int exp = 0) {
    auto r = seed->row(1, "A", batch, exp);
    return r ? r->in - r->out : Currency{};
  }
  Currency ledgerIn() {
    return money("SELECT SUM(Qty_in) FROM Items_ledger WHERE Store_id = 1 AND Item_id = 'A' AND Year_id = ? AND "
                 "Month_id = ?",
                 {today / 10000, today / 100 % 100});
  }
  // The vendor's balance (credits less debits) over its ledger months, and the copy kept
  // on its Vendors row.
  Currency vendorBalance(int v = 1) {
    return money("SELECT SUM(Trans_credits) - SUM(Trans_debits) FROM Vendors_ledger WHERE Vendor_id = ?", {v});
  }
  Currency vendorCopy(int v = 1) { return money("SELECT Credits - Debits FROM Vendors WHERE Vendor_id = ?", {v}); }
  Currency cashOut() { return money("SELECT SUM(Trans_credits) FROM Cash_ledger"); }
  void depositCash(const char* amount) {
    seed->exec("INSERT INTO Cash_ledger (Year_id, Month_id, Start_debits, Start_credits, Trans_debits, Trans_credits, "
               "End_debits, End_credits) VALUES (?, ?, 0, 0, ?, 0, ?, 0)",
               {today / 10000, today / 100 % 100, C(amount), C(amount)});
  }
  // Every table a save may touch, as text: equal before and after a refused event.
  std::string tables() {
    std::string out = seed->everything();
    for (const char* sql : {"SELECT * FROM Vendors_ledger ORDER BY Vendor_id, Year_id, Month_id",
                            "SELECT * FROM Cash_ledger ORDER BY Year_id, Month_id",
                            "SELECT Trans_type, Trans_id, Vendor_ID, Debits, Source_id FROM Vouchers ORDER BY Trans_id",
                            "SELECT Store_id, Trans_type, Trans_ID, Amount, Net_cost, Voucher_id FROM Trans_a "
                            "ORDER BY Trans_ID",
                            "SELECT Vendor_id, Debits, Credits FROM Vendors ORDER BY Vendor_id"}) {
      const auto r = seed->conn().query(sql);
      EXPECT_TRUE(r.ok) << r.error;
      for (const auto& row : r.rows) {
        for (const auto& v : row) out += (v.isNumber() ? v.AsCurrency().toString() : v.AsString()) + "|";
        out += "\n";
      }
    }
    return out;
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
  int today = 0;
};

// ---------------------------------------------------------------------------------------
// Header checks

using PurchaseHeader = PurchaseInvoiceTest;

TEST_P(PurchaseHeader, EachCheckRefusesWithItsMessage) {
  struct Case {
    const char* name;
    std::function<void(TPurchaseInvoice&)> change;
    const char* message;  // empty: accepted
  } cases[] = {
      {"unknown vendor code", [](TPurchaseInvoice& f) { f.VendorCodeBox().Text = "NOPE"; }, "Incorrect vendor number."},
      {"no vendor", [](TPurchaseInvoice& f) { f.VendorCodeBox().Text = ""; }, "The specified vendor is suspended."},
      {"suspended vendor numbered 2", [](TPurchaseInvoice& f) { f.VendorCodeBox().Text = "V200"; },
       "The specified vendor is suspended."},
      {"unknown store", [](TPurchaseInvoice& f) { f.Header().FieldByName("Store_id").setAsInteger(9); },
       "Please, Enter The Store No."},
      {"repeated book id of another store", [](TPurchaseInvoice& f) { f.Header().FieldByName("book_id").setAsInteger(77); },
       "Repeated book Id."},
      {"bad date", [](TPurchaseInvoice& f) { f.Header().FieldByName("Trans_date").setAsInteger(20240231); },
       "Incorrect voucher date."},
      // Nothing is ever taken off goods of 0: the net would be below 0.
      {"no discount on an empty invoice", [](TPurchaseInvoice& f) { f.Header().FieldByName("Disc_a").setAsString("0"); }, ""},
      {"discount 0.01 on an empty invoice",
       [](TPurchaseInvoice& f) { f.Header().FieldByName("Disc_a").setAsString("0.01"); },
       "Disc. amount: a discount is from 0 up to the goods, 0.00. ('0.01')"},
      {"a percent on an empty invoice", [](TPurchaseInvoice& f) { f.Header().FieldByName("Disc_b").setAsString("1"); },
       "Invalid discount amount or percentage."},
      {"negative extra cost", [](TPurchaseInvoice& f) { f.Header().FieldByName("Extra_cost").setAsString("-1"); },
       "Extra cost: an extra cost is not below 0. ('-1.00')"},
      {"postponed for the general vendor",
       [](TPurchaseInvoice& f) {
         f.VendorCodeBox().Text = "0";
         f.Header().FieldByName("Postponed").setAsInteger(1);
       },
       "Can't postponed invoice without vendor name."},
      {"paid above the net",
       [](TPurchaseInvoice& f) {
         f.Header().FieldByName("Extra_cost").setAsString("10");
         f.Header().FieldByName("Amount").setAsString("10.01");
       },
       "The amount greater than bill net cost."},
  };
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, book_id, Vendor_id) VALUES "
             "(2, 5, 40, 20240105, 77, 1)");
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty) "
             "VALUES (2, 5, 40, 1, 'A', 20240105, 1, 1, 1)");
  for (const auto& c : cases) {
    TPurchaseInvoice* f = open();
    ASSERT_NE(f, nullptr);
    one->t->clearMessages();
    ASSERT_TRUE(one->event([&] {
      f->VendorCodeBox().Text = "V100";
      c.change(*f);
    })) << c.name;
    EXPECT_EQ(save(*f), std::string(c.message).empty()) << c.name;
    if (!std::string(c.message).empty()) {
      EXPECT_EQ(one->lastMessage(), c.message) << c.name;
    }
    one->event([&] {
      if (f->Header().IsEditing()) f->Header().Cancel();
      f->Close();
    });
  }
}

TEST_P(PurchaseHeader, DiscountPercentLimitsWithLines) {
  TPurchaseInvoice* f = invoice("1", "50");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Disc_b", C("100.01")));
  EXPECT_FALSE(save(*f));
  // The box's caption on this screen is "%".
  EXPECT_EQ(one->lastMessage(), "%: a discount is a percent from 0 to 100. ('100.01')");
  EXPECT_EQ(money("SELECT Disc_a FROM Trans_a WHERE Trans_type = 5"), Currency{});
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 5"), C("50"));
  one->event([&] { f->Header().Cancel(); });
  ASSERT_TRUE(set(*f, "Disc_b", C("100")));
  EXPECT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(f->Header().FieldByName("Disc_a").AsCurrency(), C("50"));
}

// The header's "%" box takes a percent typed on an Arabic keyboard, as the sales and till
// boxes do. By hand: 20 A at 10.00, goods 200.00, no VAT; 10 % off is 20.00, net 180.00;
// 12.5 % off is 25.00, net 175.00.
TEST_P(PurchaseHeader, ADiscountPercentTypedWithArabicDigitsIsTheSamePercent) {
  TPurchaseInvoice* f = invoice("20", "10");
  ASSERT_NE(f, nullptr);
  const struct {
    const char* typed;
    const char* discount;
    const char* net;
  } cases[] = {{"١٠", "20", "180"}, {"۱۲٫۵", "25", "175"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    one->t->clearMessages();
    ASSERT_TRUE(one->t->setText(*f, "edtDisc_b", c.typed).ok());
    EXPECT_TRUE(one->t->messages().empty()) << one->lastMessage();
    ASSERT_TRUE(save(*f)) << one->lastMessage();
    EXPECT_EQ(money("SELECT Disc_a FROM Trans_a WHERE Trans_type = 5"), C(c.discount));
    EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 5"), C(c.net));
    EXPECT_EQ(vendorBalance(), C(c.net));
  }
  expectBooks();
}

TEST_P(PurchaseHeader, NumbersOverBothTypesAndTheBookIdFollows) {
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id) VALUES "
             "(1, 5, 4, 20240105, 1), (2, 10, 5, 20240105, 1)");
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty) "
             "VALUES (1, 5, 4, 1, 'A', 20240105, 1, 1, 1), (2, 10, 5, 1, 'A', 20240105, 1, 1, 1)");
  TPurchaseInvoice* f = invoice("1", "10");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->CurrentKey().Trans_id, 6);
  EXPECT_EQ(count("SELECT book_id FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 6"), 6);
}

// The remainder is what is still owed of the rounded net, and paying exactly that is
// accepted: 1234.50 rounded to the whole is 1235.00; 1000.00 paid leaves 235.00, and the
// 235.00 more settles it.
TEST_P(PurchaseHeader, TheRemainderIsTheRoundedNetLessWhatWasPaidAndCanBePaid) {
  one->settings->UseTotalsAproxNearstInt = true;
  TPurchaseInvoice* f = invoice("1", "1234.5");
  ASSERT_NE(f, nullptr);
  auto remainder = [&] { return one->t->comp<ui::Label>(*f, "lblRemainder").Caption.pick(false); };
  EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C("1235"));
  EXPECT_EQ(vendorBalance(), C("1235"));
  EXPECT_EQ(remainder(), "1235.00");
  ASSERT_TRUE(set(*f, "Amount", C("1000")));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(remainder(), "235.00");
  EXPECT_EQ(vendorBalance(), C("235"));
  ASSERT_TRUE(set(*f, "Amount", C("1235")));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(remainder(), "0.00");
  EXPECT_EQ(money("SELECT Amount FROM Trans_a WHERE Trans_type = 5"), C("1235"));
  EXPECT_EQ(vendorBalance(), Currency{});
  EXPECT_EQ(vendorCopy(), Currency{});
  // A cent more than the net is more than is owed.
  ASSERT_TRUE(set(*f, "Amount", C("1235.01")));
  EXPECT_FALSE(save(*f));
  ASSERT_TRUE(one->event([&] { f->Header().Cancel(); }));
  EXPECT_EQ(vendorBalance(), Currency{});
  expectBooks();
}

// A saved invoice keeps the money it was saved with: a save that changes no line, discount,
// extra cost or VAT (a remark) leaves its net, the vendor's ledger and his balance as they
// were, whatever the totals rounding of the settings is now; a line added after rounds by
// the rounding in force. 7 x 8.45 = 59.15: 59.00 to the whole, 59.50 up to the half.
TEST_P(PurchaseHeader, ARemarkSavedAfterTheRoundingChangedKeepsTheNet) {
  struct Case {
    const char* name;
    documents::TTotalsRounding saved, now;
    const char* net;        // as saved, and after the remark
    const char* afterLine;  // once 2 x 1.30 more is added under `now`: 61.75 rounded by it
  } cases[] = {
      {"saved to the whole, now unrounded", {true, false}, {false, false}, "59", "61.75"},
      {"saved unrounded, now to the whole", {false, false}, {true, false}, "59.15", "62"},
      {"saved up to the half, now to the whole", {false, true}, {true, false}, "59.5", "62"},
      {"saved to the whole, now up to the half", {true, false}, {false, true}, "59", "62"},
  };
  Currency owed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    one->settings->UseTotalsAproxNearstInt = c.saved.NearestInt;
    one->settings->UseTotalsAproxHieghtHalf = c.saved.UpToHalf;
    TPurchaseInvoice* f = invoice("7", "8.45");
    ASSERT_NE(f, nullptr);
    const int id = f->CurrentKey().Trans_id;
    auto stored = [&](const char* column) {
      return money(std::string("SELECT ") + column + " FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = ?", {id});
    };
    EXPECT_EQ(stored("Net_cost"), C(c.net));
    EXPECT_EQ(vendorBalance(), owed + C(c.net));
    one->settings->UseTotalsAproxNearstInt = c.now.NearestInt;
    one->settings->UseTotalsAproxHieghtHalf = c.now.UpToHalf;
    ASSERT_TRUE(set(*f, "Remarks", std::string("checked against the vendor's copy")));
    ASSERT_TRUE(save(*f)) << one->lastMessage();
    EXPECT_EQ(one->scalar("SELECT Remarks FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = ?", {id}).AsString(),
              "checked against the vendor's copy");
    EXPECT_EQ(stored("Net_cost"), C(c.net));
    EXPECT_EQ(stored("Items_cost"), C("59.15"));
    EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C(c.net));
    EXPECT_EQ(one->t->comp<ui::Label>(*f, "lblRemainder").Caption.pick(false), C(c.net).toFixed(2));
    EXPECT_EQ(vendorBalance(), owed + C(c.net));
    EXPECT_EQ(vendorCopy(), owed + C(c.net));
    // A line changes the money: the new net takes the rounding in force.
    ASSERT_TRUE(line(*f, "A", "2", "1.30")) << one->lastMessage();
    EXPECT_EQ(stored("Items_cost"), C("61.75"));
    EXPECT_EQ(stored("Net_cost"), C(c.afterLine));
    owed += C(c.afterLine);
    EXPECT_EQ(vendorBalance(), owed);
    EXPECT_EQ(vendorCopy(), owed);
  }
  expectBooks();
}

DOCUMENT_ENGINES(PurchaseHeader);

// ---------------------------------------------------------------------------------------
// Lines: stock, item ledger, totals

using PurchaseLines = PurchaseInvoiceTest;

TEST_P(PurchaseLines, BonusAndBoxesComeIntoStockAndLedger) {
  TPurchaseInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(vendor(*f, "V100"));
  ASSERT_TRUE(line(*f, "A", "3", "100", 2, "1")) << one->lastMessage();
  EXPECT_EQ(stockIn(), C("48"));
  EXPECT_EQ(ledgerIn(), C("48"));
  // The vendor is owed the three boxes bought, not the free one.
  EXPECT_EQ(vendorBalance(), C("300"));
  EXPECT_EQ(vendorCopy(), C("300"));
  EXPECT_EQ(f->Header().FieldByName("Items_cost").AsCurrency(), C("300"));
}

// A quantity is kept as typed: a fraction of a carton of 12 boxes that makes whole boxes
// comes in exactly, bonus included; one that leaves part of a box, or a fraction of the box
// itself, is refused naming the unit and nothing comes in.
TEST_P(PurchaseLines, FractionalQuantitiesComeInAsTypedOrAreRefusedNamingTheUnit) {
  struct Case {
    int unit;
    const char* qty;
    const char* bonus;
    const char* in;       // base units in; nullptr: refused
    const char* refusal;  // part of the message
  } cases[] = {
      {2, "2.5", "0.5", "36", nullptr},
      {2, "0.25", "0", "3", nullptr},
      {2, "1.1", "0", nullptr, "A Carton cannot be split into 1.1: that is 13.2 Box"},
      {1, "2.5", "0", nullptr, "A Box cannot be split: 2.5"},
      {2, "2", "0.3", nullptr, "A Carton cannot be split into 0.3"},
  };
  TPurchaseInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(vendor(*f, "V100"));
  Currency total;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.qty);
    const bool saved = one->event([&] {
      if (!f->Lines().IsEditing()) f->Lines().Append();
      f->Lines().FieldByName("Item_id").setAsString("A");
      f->Lines().FieldByName("Unit_id").setAsInteger(c.unit);
      f->Lines().FieldByName("Qty").setAsString(c.qty);
      f->Lines().FieldByName("Bonus_Qty").setAsString(c.bonus);
      f->Lines().Post();
    });
    EXPECT_EQ(f->Lines().FieldByName("Qty").AsCurrency(), C(c.qty)) << "the line holds what was typed";
    if (c.in) {
      EXPECT_TRUE(saved) << one->lastMessage();
      total += C(c.in);
    } else {
      EXPECT_FALSE(saved);
      EXPECT_NE(one->lastMessage().find(c.refusal), std::string::npos) << one->lastMessage();
      one->event([&] { f->Lines().Cancel(); });
    }
    EXPECT_EQ(stockIn(), total);
  }
}

TEST_P(PurchaseLines, EditsMoveTheDifferenceAndBatchChangesMoveTheQuantity) {
  TPurchaseInvoice* f = invoice("10", "10");
  ASSERT_NE(f, nullptr);
  // 5 of the 10 are sold: going down to 6 needs only 4, which the batch holds.
  seed->exec("UPDATE Items_stock SET Qty_out = 5 WHERE Store_id = 1 AND Item_id = 'A'");
  ASSERT_TRUE(one->event([&] {
    f->Lines().Edit();
    f->Lines().FieldByName("Qty").setAsString("6");
    f->Lines().Post();
  })) << one->lastMessage();
  EXPECT_EQ(stockIn(), C("1"));  // 6 in, 5 out
  EXPECT_EQ(ledgerIn(), C("6"));
  EXPECT_EQ(vendorBalance(), C("60"));
  // Down to 1 would take 5 more than the batch holds: refused, nothing moves.
  const std::string before = tables();
  EXPECT_FALSE(one->event([&] {
    f->Lines().Edit();
    f->Lines().FieldByName("Qty").setAsString("1");
    f->Lines().Post();
  }));
  EXPECT_EQ(tables(), before);
  one->event([&] { f->Lines().Cancel(); });
  seed->exec("UPDATE Items_stock SET Qty_out = 0 WHERE Store_id = 1 AND Item_id = 'A'");
  // A new batch: the old one gives back its 6, the new one takes them.
  ASSERT_TRUE(one->event([&] {
    f->Lines().Edit();
    f->Lines().FieldByName("Batch_id").setAsInteger(5);
    f->Lines().Post();
  })) << one->lastMessage();
  EXPECT_EQ(stockIn(0), Currency{});
  EXPECT_EQ(stockIn(5), C("6"));
  EXPECT_EQ(ledgerIn(), C("6"));
}

// A quantity typed into a line shows its figures from what the screen already read of its
// item: the typing reads nothing of it again, and a quantity typed and saved in one event
// costs what the save alone costs. The save reads the item inside its unit of work and
// prices the line by it, so an item given VAT by another user meanwhile is saved with it.
TEST_P(PurchaseLines, ATypedQuantityReadsTheItemOnceAndTheSavePricesByTheItemAsItIsNow) {
  one->settings->SalesTax = C("15");
  TPurchaseInvoice* f = invoice("10", "10");
  ASSERT_NE(f, nullptr);
  db::Connection& c = one->s.conn();
  db::Dataset& l = f->Lines();
  auto statementsOf = [&](const std::function<void()>& fn) {
    const std::uint64_t before = c.statementsRun();
    EXPECT_TRUE(one->event(fn)) << one->lastMessage();
    return c.statementsRun() - before;
  };
  std::vector<std::uint64_t> typed, saved, together;
  for (int qty : {11, 12, 13}) {
    typed.push_back(statementsOf([&] {
      l.Edit();
      l.FieldByName("Qty").setAsInteger(qty);
    }));
    saved.push_back(statementsOf([&] { l.Post(); }));
    together.push_back(statementsOf([&] {
      l.Edit();
      l.FieldByName("Qty").setAsInteger(qty + 10);
      l.Post();
    }));
  }
  EXPECT_EQ(typed, (std::vector<std::uint64_t>{0, 0, 0})) << "the item was read when it was typed";
  EXPECT_EQ(together, saved);
  EXPECT_EQ(stockIn(), C("23"));
  EXPECT_EQ(vendorBalance(), C("230"));
  // Another user gives the item VAT while the line is open: the save charges it.
  // 24 x 10 = 240, VAT 15 % = 36.00, owed 276.00.
  seed->exec("UPDATE Items SET Has_VAT = 1 WHERE Item_id = 'A'");
  ASSERT_TRUE(one->event([&] {
    l.Edit();
    l.FieldByName("Qty").setAsInteger(24);
  }));
  ASSERT_TRUE(one->event([&] { l.Post(); })) << one->lastMessage();
  EXPECT_EQ(one->scalar("SELECT TaxAmount FROM Trans_a WHERE Trans_type = 5").AsFloat(), 36.0);
  EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C("276"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 5"), C("276"));
  EXPECT_EQ(vendorBalance(), C("276"));
  expectBooks();
}

TEST_P(PurchaseLines, LineChecksRefuseWithTheirMessages) {
  seed->exec("UPDATE Items SET Use_date = 1 WHERE Item_id = 'A'");
  seed->item("N", "Not for buying");
  seed->unit("N", 1, "1", "1", "1");
  seed->exec("UPDATE Items SET Can_buy = 0 WHERE Item_id = 'N'");
  one->settings->UseExpireDate = true;
  TPurchaseInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(vendor(*f, "V100"));
  struct Case {
    const char* item;
    const char* qty;
    const char* message;
  } cases[] = {
      {"K", "1", "Can't add an assembled Item."},
      {"N", "1", "The specified item is not allowed to buy."},
      {"A", "0", "Invalid quantity value."},
  };
  for (const auto& c : cases) {
    one->t->clearMessages();
    EXPECT_FALSE(line(*f, c.item, c.qty, "10", 1, "0", 3, 20301231)) << c.item;
    EXPECT_EQ(one->lastMessage(), c.message) << c.item;
    one->event([&] { f->Lines().Cancel(); });
  }
  one->t->clearMessages();
  EXPECT_FALSE(line(*f, "A", "1", "10"));
  EXPECT_EQ(one->lastMessage(), "Either batch number or expire date incorrect.");
  one->event([&] { f->Lines().Cancel(); });
  EXPECT_TRUE(line(*f, "A", "1", "10", 1, "0", 3, 20301231)) << one->lastMessage();
  EXPECT_EQ(stockIn(3, 20301231), C("1"));
}

TEST_P(PurchaseLines, ItemsAreTakenByNumberThenByBarcode) {
  TPurchaseInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(vendor(*f, "V100"));
  // One item's barcode names the item and fills its unit and prices.
  ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
  one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"Item_id","value":"622001"})");
  EXPECT_EQ(f->Lines().FieldByName("Item_id").AsString(), "A");
  EXPECT_EQ(f->Lines().FieldByName("Unit_id").AsInteger(), 1);
  EXPECT_EQ(f->Lines().FieldByName("Price").AsCurrency(), C("10"));
  // An item number is taken as it is.
  one->event([&] { f->Lines().Cancel(); });
  ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
  one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"Item_id","value":"A"})");
  EXPECT_EQ(f->Lines().FieldByName("Unit_qty").AsCurrency(), C("1"));
  EXPECT_EQ(f->Lines().FieldByName("Cost").AsCurrency(), C("10"));
  // A code that is neither says so.
  one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"Item_id","value":"ZZ"})");
  EXPECT_EQ(one->lastMessage(), "Incorrect item number.");
}

TEST_P(PurchaseLines, UnitPricesBecomeTheFirstDiscountAndVatFollowsTheNetPrice) {
  seed->exec("UPDATE Items_units SET Cost = 9 WHERE Item_id = 'A' AND Unit_id = 1");
  seed->exec("UPDATE Items SET Has_VAT = 1 WHERE Item_id = 'A'");
  one->settings->SalesTax = C("15");
  TPurchaseInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(vendor(*f, "V100"));
  ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
  one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"Item_id","value":"A"})");
  one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"Qty","value":"2"})");
  const db::Dataset& l = f->Lines();
  EXPECT_EQ(l.FieldByName("Price").AsCurrency(), C("10"));
  EXPECT_EQ(l.FieldByName("Cost").AsCurrency(), C("9"));
  EXPECT_EQ(l.FieldByName("Disc_a").AsCurrency(), C("1"));
  EXPECT_EQ(l.FieldByName("TaxAmount").AsFloat(), 1.35);
  one->t->event(*f, "G", "gridpost");
  ASSERT_FALSE(f->Lines().IsEditing()) << one->lastMessage();
  EXPECT_EQ(f->Header().FieldByName("TaxAmount").AsFloat(), 2.7);
  EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C("20.7"));  // the VAT is owed too
  EXPECT_EQ(f->Lines().FieldByName("Gross").AsCurrency(), C("20.7"));
}

// The vendor is owed what the invoice says: the goods after every discount plus the VAT on
// what the header discount leaves of them. The header, the vendor's ledger, the remainder
// and the bound of the amount paid all use that one net.
TEST_P(PurchaseLines, TheVendorIsOwedTheGoodsAfterDiscountsPlusVat) {
  seed->exec("UPDATE Items SET Has_VAT = 1 WHERE Item_id = 'A'");
  one->settings->SalesTax = C("15");
  TPurchaseInvoice* f = invoice("20", "10");
  ASSERT_NE(f, nullptr);
  auto remainder = [&] { return one->t->comp<ui::Label>(*f, "lblRemainder").Caption.pick(false); };
  const db::Dataset& h = f->Header();
  EXPECT_EQ(h.FieldByName("Items_cost").AsCurrency(), C("200"));
  EXPECT_EQ(h.FieldByName("TaxAmount").AsCurrency(), C("30"));
  EXPECT_EQ(h.FieldByName("Net_cost").AsCurrency(), C("230"));
  EXPECT_EQ(vendorBalance(), C("230"));
  EXPECT_EQ(remainder(), "230.00");
  // A header discount of 20: VAT on the 180 left, 27; the net 207.
  ASSERT_TRUE(set(*f, "Disc_a", C("20")));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(h.FieldByName("TaxAmount").AsCurrency(), C("27"));
  EXPECT_EQ(h.FieldByName("Net_cost").AsCurrency(), C("207"));
  EXPECT_EQ(vendorBalance(), C("207"));
  EXPECT_EQ(vendorCopy(), C("207"));
  // Paid: the whole net is accepted, a cent more is not.
  ASSERT_TRUE(set(*f, "Amount", C("207.01")));
  EXPECT_FALSE(save(*f));
  one->event([&] { f->Header().Cancel(); });
  ASSERT_TRUE(set(*f, "Amount", C("207")));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(remainder(), "0.00");
  EXPECT_EQ(vendorBalance(), Currency{});
  expectBooks();
}

// Each line stores the VAT it was charged, after its share of the header discount, so the
// lines' VAT adds up to the header's. By hand, at 15 %: 30 A at 10.00 (300.00) and 8 B at
// 12.50 (100.00), 40.00 off the 400.00 (10 %): shares 30.00 and 10.00, VAT 40.50 and 13.50,
// 1.35 and 1.6875 a unit (not 1.50 and 1.875), 54.00 in all, net 414.00. 10 C at 5.00
// (50.00) added keeps the 10 %: 45.00 off 450.00, C's share 5.00, its VAT 6.75 (0.675 a
// unit), 60.75 in all, net 465.75. The discount taken off again: VAT 45.00 + 15.00 + 7.50 =
// 67.50, net 517.50, each line's VAT whole again.
TEST_P(PurchaseLines, EachLineStoresTheVatItWasChargedAfterTheHeaderDiscount) {
  seed->item("B", "Bisolvon");
  seed->unit("B", 1, "1", "12.5", "12.5");
  seed->item("C", "Cetal");
  seed->unit("C", 1, "1", "5", "5");
  seed->exec("UPDATE Items SET Has_VAT = 1 WHERE Item_id IN ('A', 'B', 'C')");
  one->settings->SalesTax = C("15");
  TPurchaseInvoice* f = invoice("30", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(line(*f, "B", "8", "12.5")) << one->lastMessage();
  const int id = f->CurrentKey().Trans_id;
  auto header = [&](const char* column) {
    return money(std::string("SELECT ") + column + " FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = ?", {id});
  };
  auto unitVat = [&](const char* item) {
    return one->scalar("SELECT TaxAmount FROM Trans_b WHERE Trans_type = 5 AND Trans_id = ? AND Item_id = ?", {id, item})
        .AsFloat();
  };
  auto linesVat = [&] {
    return money("SELECT SUM(Qty * TaxAmount) FROM Trans_b WHERE Trans_type = 5 AND Trans_id = ?", {id}).rounded(2);
  };
  ASSERT_TRUE(set(*f, "Disc_a", C("40")));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(header("TaxAmount"), C("54"));
  EXPECT_EQ(header("Net_cost"), C("414"));
  EXPECT_DOUBLE_EQ(unitVat("A"), 1.35);
  EXPECT_DOUBLE_EQ(unitVat("B"), 1.6875);
  EXPECT_EQ(linesVat(), C("54"));
  EXPECT_EQ(vendorBalance(), C("414"));
  ASSERT_TRUE(line(*f, "C", "10", "5")) << one->lastMessage();
  EXPECT_EQ(header("Disc_a"), C("45"));
  EXPECT_EQ(header("TaxAmount"), C("60.75"));
  EXPECT_EQ(header("Net_cost"), C("465.75"));
  EXPECT_DOUBLE_EQ(unitVat("A"), 1.35);
  EXPECT_DOUBLE_EQ(unitVat("B"), 1.6875);
  EXPECT_DOUBLE_EQ(unitVat("C"), 0.675);
  EXPECT_EQ(linesVat(), C("60.75"));
  EXPECT_EQ(vendorBalance(), C("465.75"));
  ASSERT_TRUE(set(*f, "Disc_b", C("0")));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(header("Disc_a"), Currency{});
  EXPECT_EQ(header("TaxAmount"), C("67.5"));
  EXPECT_EQ(header("Net_cost"), C("517.5"));
  EXPECT_DOUBLE_EQ(unitVat("A"), 1.5);
  EXPECT_DOUBLE_EQ(unitVat("B"), 1.875);
  EXPECT_DOUBLE_EQ(unitVat("C"), 0.75);
  EXPECT_EQ(linesVat(), C("67.5"));
  EXPECT_EQ(vendorBalance(), C("517.5"));
  expectBooks();
}

// The vendor is owed each line's VAT to the cent. By hand, at 5 %: 1,000 strips at 2.4875
// are goods of 2,487.50 with VAT 124.375 -> 124.38, owed 2,611.88 (a unit's VAT of 0.1244
// times 1,000 would owe 124.40 and 2,611.90); lines of 832.50 and 71.10 with 10.00 off the
// header: shares 9.21 and 0.79, VAT 5 % of 823.29 = 41.1645 -> 41.16 and of 70.31 =
// 3.5155 -> 3.52, together 44.68, owed 903.60 - 10.00 + 44.68 = 938.28.
TEST_P(PurchaseLines, TheVendorIsOwedEachLinesVatToTheCent) {
  one->settings->SalesTax = C("5");
  seed->item("S", "Strips");
  seed->unit("S", 1, "1", "2.4875", "2.4875");
  seed->item("B", "Big");
  seed->unit("B", 1, "1", "832.5", "832.5");
  seed->item("L", "Little");
  seed->unit("L", 1, "1", "71.1", "71.1");
  seed->exec("UPDATE Items SET Has_VAT = 1 WHERE Item_id IN ('S', 'B', 'L')");
  TPurchaseInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(vendor(*f, "V100"));
  ASSERT_TRUE(line(*f, "S", "1000", "2.4875")) << one->lastMessage();
  const db::Dataset& h = f->Header();
  EXPECT_EQ(f->Lines().FieldByName("Gross").DisplayText(), "2611.88");
  EXPECT_EQ(h.FieldByName("TaxAmount").DisplayText(), "124.38");
  EXPECT_EQ(h.FieldByName("Net_cost").DisplayText(), "2611.88");
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 5"), C("2611.88"));
  EXPECT_EQ(vendorBalance(), C("2611.88"));
  expectBooks();
  ASSERT_TRUE(one->event([&] { f->Close(); }));

  const Currency before = vendorBalance();
  f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(vendor(*f, "V100"));
  ASSERT_TRUE(line(*f, "B", "1", "832.5")) << one->lastMessage();
  ASSERT_TRUE(line(*f, "L", "1", "71.1")) << one->lastMessage();
  EXPECT_EQ(f->Header().FieldByName("TaxAmount").AsCurrency(), C("45.19"));  // 41.63 + 3.56
  ASSERT_TRUE(set(*f, "Disc_a", C("10")));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(f->Header().FieldByName("TaxAmount").DisplayText(), "44.68");
  EXPECT_EQ(f->Header().FieldByName("Net_cost").DisplayText(), "938.28");
  EXPECT_EQ(vendorBalance() - before, C("938.28"));
}

// A buyer types the net price a strip costs him, then a percent. The first percent is of
// the line's list price, so the net follows the list price; the second is of what the
// first discount leaves, which is the net he typed. By hand, 400 strips listed at 3.75,
// 2.4875 typed (a first discount of 1.2625): 20 % as the first discount is 0.75 off the
// list price, 3.00 a strip, 1,200.00; 20 % as the second is 0.4975 off 2.4875, 1.99 a
// strip, 796.00.
TEST_P(PurchaseLines, APercentAfterATypedNetIsOfTheListPriceFirstAndOfTheNetSecond) {
  seed->item("S", "Strips");
  seed->unit("S", 1, "1", "2.5", "3.75");
  seed->exec("UPDATE Items SET Has_VAT = 0 WHERE Item_id = 'S'");
  struct Case {
    const char* percent;  // the column the 20 is typed into
    const char *discA, *discA2, *cost, *net;
  } cases[] = {
      {"Disc_b", "0.75", "0", "3", "1200.00"},
      {"Disc_b_2", "1.2625", "0.4975", "1.99", "796.00"},
  };
  Currency owed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    TPurchaseInvoice* f = open();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(vendor(*f, "V100"));
    ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
    const int row = f->Lines().RecNo() - 1;
    auto edit = [&](const std::string& field, const std::string& value) {
      one->t->event(*f, "G", "gridedit",
                    "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
    };
    edit("Item_id", "S");
    edit("Qty", "400");
    edit("Cost", "2.4875");
    EXPECT_EQ(f->Lines().FieldByName("Disc_a").AsCurrency(), C("1.2625"));
    edit(c.percent, "20");
    const std::size_t shown = errors();
    one->t->event(*f, "G", "gridpost");
    ASSERT_EQ(errors(), shown) << one->lastMessage();
    const int id = f->CurrentKey().Trans_id;
    const auto stored = seed->conn().query("SELECT Price, Disc_a, Disc_a_2, Cost, Qty_in FROM Trans_b WHERE Trans_type = 5 AND "
                                   "Trans_id = ?",
                                   {id});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.rows[0][0].AsCurrency(), C("3.75"));
    EXPECT_EQ(stored.rows[0][1].AsCurrency(), C(c.discA));
    EXPECT_EQ(stored.rows[0][2].AsCurrency(), C(c.discA2));
    EXPECT_EQ(stored.rows[0][3].AsCurrency(), C(c.cost));
    EXPECT_EQ(stored.rows[0][4].AsCurrency(), C("400"));
    EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = ?", {id}), C(c.net));
    EXPECT_EQ(f->Header().FieldByName("Net_cost").DisplayText(), c.net);
    owed += C(c.net);
    EXPECT_EQ(vendorBalance(), owed);
    expectBooks();
    ASSERT_TRUE(one->event([&] { f->Close(); }));
  }
  auto r = seed->row(1, "S", 0, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->in - r->out, C("800"));
}

// A typed net purchase price never moves the line's sales price, and a new batch takes the
// line's prices as its own while the unit's stored prices change only through the
// question, answered Yes.
TEST_P(PurchaseLines, ATypedCostKeepsTheSalesPriceAndANewBatchGivesTheUnitItsCost) {
  one->settings->UseExpireDate = true;
  seed->exec("UPDATE Items_units SET Cost = 9 WHERE Item_id = 'A' AND Unit_id = 1");
  TPurchaseInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(vendor(*f, "V100"));
  auto edit = [&](int row, const std::string& field, const std::string& value) {
    one->t->event(*f, "G", "gridedit",
                  "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
  };
  ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
  edit(0, "Item_id", "A");
  edit(0, "Qty", "5");
  edit(0, "Cost", "8");
  const db::Dataset& l = f->Lines();
  EXPECT_EQ(l.FieldByName("Price").AsCurrency(), C("10"));
  EXPECT_EQ(l.FieldByName("Disc_a").AsCurrency(), C("2"));
  edit(0, "Batch_id", "900");
  edit(0, "Exp_date", "20301231");
  const std::size_t shown = errors();
  one->t->event(*f, "G", "gridpost");
  ASSERT_EQ(errors(), shown) << one->lastMessage();
  // The new batch's price is the item's last cost: the unit takes it without a question;
  // the sales price stays.
  EXPECT_EQ(money("SELECT Purch_Price FROM Items_prices WHERE Item_id = 'A' AND Batch_ID = 900"), C("8"));
  EXPECT_EQ(money("SELECT Sales_Price FROM Items_prices WHERE Item_id = 'A' AND Batch_ID = 900"), C("10"));
  EXPECT_EQ(seed->unitCost("A", 1), C("8"));
  EXPECT_EQ(money("SELECT Price FROM Items_units WHERE Item_id = 'A' AND Unit_id = 1"), C("10"));
  EXPECT_TRUE(one->t->openDialogs().empty());
  // The next line of the item starts from that cost.
  ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
  edit(1, "Item_id", "A");
  EXPECT_EQ(l.FieldByName("Cost").AsCurrency(), C("8"));
  EXPECT_EQ(l.FieldByName("Disc_a").AsCurrency(), C("2"));
  one->event([&] { f->Lines().Cancel(); });
  expectBooks();
}

TEST_P(PurchaseLines, APriceDifferentFromTheStoredOneAsksToFixIt) {
  TPurchaseInvoice* f = invoice("1", "12");
  ASSERT_NE(f, nullptr);
  const auto d = one->t->openDialogs();
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d.front().text, "Fix purchase price(A)");
  one->t->answer(d.front().id, ui::mrYes);
  EXPECT_EQ(seed->unitCost("A", 1), C("12"));
}

DOCUMENT_ENGINES(PurchaseLines);

// ---------------------------------------------------------------------------------------
// Vendor ledger and payment voucher

using PurchasePayment = PurchaseInvoiceTest;

TEST_P(PurchasePayment, VoucherIsCreatedRewrittenAndDetachedWithTheLedgers) {
  purchasesMoveCash(true);
  depositCash("1000");
  TPurchaseInvoice* f = invoice("20", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Amount", C("150")));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  const int voucher = static_cast<int>(f->Header().FieldByName("Voucher_id").AsInteger());
  EXPECT_GT(voucher, 0);
  EXPECT_EQ(f->Header().FieldByName("Vou_Trans_type").AsInteger(), 6);
  EXPECT_EQ(money("SELECT Debits FROM Vouchers WHERE Trans_type = 6 AND Trans_id = ? AND Source_type = 5 AND "
                  "Source_id = ? AND Pay_mode = 0",
                  {voucher, f->CurrentKey().Trans_id}),
            C("150"));
  EXPECT_EQ(vendorBalance(), C("50"));
  EXPECT_EQ(cashOut(), C("150"));
  // Saved again unchanged, and then rewritten.
  ASSERT_TRUE(set(*f, "Remarks", std::string("again")));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(vendorBalance(), C("50"));
  ASSERT_TRUE(set(*f, "Amount", C("100")));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(vendorBalance(), C("100"));
  EXPECT_EQ(cashOut(), C("100"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Vouchers"), 1);
  // Paid 0: the voucher row goes and the ledgers are back.
  ASSERT_TRUE(set(*f, "Amount", C("0")));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_TRUE(f->Header().FieldByName("Voucher_id").IsNull());
  EXPECT_EQ(count("SELECT COUNT(*) FROM Vouchers"), 0);
  EXPECT_EQ(vendorBalance(), C("200"));
  EXPECT_EQ(vendorCopy(), C("200"));
  EXPECT_EQ(cashOut(), Currency{});
}

TEST_P(PurchasePayment, NewInvoicePaysOnlyFromItsSecondSave) {
  TPurchaseInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(vendor(*f, "V100"));
  ASSERT_TRUE(set(*f, "Extra_cost", C("60")));
  ASSERT_TRUE(set(*f, "Amount", C("50")));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(count("SELECT COUNT(*) FROM Vouchers"), 0);
  EXPECT_EQ(vendorBalance(), C("60"));
  ASSERT_TRUE(line(*f, "A", "1", "40")) << one->lastMessage();
  EXPECT_EQ(count("SELECT COUNT(*) FROM Vouchers WHERE Trans_type = 6"), 1);
  EXPECT_EQ(vendorBalance(), C("50"));
}

TEST_P(PurchasePayment, ANegativeCashBoxRefusesAndLeavesEveryTableThenARetryBalances) {
  purchasesMoveCash(true);
  depositCash("40");
  TPurchaseInvoice* f = invoice("10", "10");
  ASSERT_NE(f, nullptr);
  const std::string before = tables();
  ASSERT_TRUE(set(*f, "Amount", C("50")));
  EXPECT_FALSE(save(*f));
  EXPECT_EQ(one->lastMessage(), kMainCashShortE);
  EXPECT_EQ(tables(), before);
  // A second try after the box got money: the old net is taken off once.
  seed->exec("UPDATE Cash_ledger SET Trans_debits = 100, End_debits = 100");
  EXPECT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(vendorBalance(), C("50"));
  EXPECT_EQ(vendorCopy(), C("50"));
  EXPECT_EQ(cashOut(), C("50"));
}

// A refused payment, then Cancel: the screen shows the stored figures again.
TEST_P(PurchasePayment, CancelAfterARefusedSaveShowsTheStoredRemainder) {
  purchasesMoveCash(true);
  depositCash("40");
  TPurchaseInvoice* f = invoice("20", "10");
  ASSERT_NE(f, nullptr);
  auto remainder = [&] { return dynamic_cast<ui::Label*>(f->findComponent("lblRemainder"))->Caption.pick(false); };
  EXPECT_EQ(remainder(), "200.00");
  ASSERT_TRUE(set(*f, "Amount", C("150")));
  EXPECT_EQ(remainder(), "50.00");
  EXPECT_FALSE(save(*f));
  EXPECT_EQ(one->lastMessage().rfind("Cash becomes negative amount. Can't continue this process.", 0), 0u)
      << one->lastMessage();
  ASSERT_TRUE(one->event([&] { f->Header().Cancel(); }));
  EXPECT_EQ(f->Header().FieldByName("Amount").AsCurrency(), Currency{});
  EXPECT_EQ(remainder(), "200.00");
  expectBooks();
}

TEST_P(PurchasePayment, ChangingVendorMovesTheCredit) {
  seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES "
             "(3, 'V300', 'ثالث', 'Third', 1)");
  TPurchaseInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(vendor(*f, "V100"));
  ASSERT_TRUE(set(*f, "Extra_cost", C("25")));
  ASSERT_TRUE(save(*f));
  ASSERT_TRUE(vendor(*f, "V300"));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(vendorBalance(1), Currency{});
  EXPECT_EQ(vendorBalance(3), C("25"));
}

DOCUMENT_ENGINES(PurchasePayment);

// ---------------------------------------------------------------------------------------
// Locks, deletes, the removal on close, postponed purchases

using PurchaseDelete = PurchaseInvoiceTest;

TEST_P(PurchaseDelete, RefusedWhileAReturnOrAVoucherRefersToIt) {
  TPurchaseInvoice* f = invoice("5", "10");
  ASSERT_NE(f, nullptr);
  const int id = f->CurrentKey().Trans_id;
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Purch_Rej_InvID, Purch_Rej_Store_ID, "
             "Purch_Rej_trans_type) VALUES (1, 6, 1, 20240105, ?, 1, 5)",
             {id});
  one->event([&] { f->DeleteDocument(); });
  EXPECT_EQ(one->lastMessage(), "Can't edit or delete this record because some of item quantity has been rejected.");
  seed->exec("UPDATE Trans_a SET Deleted = 1 WHERE Trans_type = 6");
  ASSERT_TRUE(set(*f, "Amount", C("20")));
  ASSERT_TRUE(save(*f));
  one->event([&] { f->DeleteDocument(); });
  EXPECT_EQ(one->lastMessage(), "Some payments or some items has been rejected. Can't delete or edit.");
  // A receipt voucher of the vendor on this invoice blocks edits and line changes too.
  seed->exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Source_type, Source_id, Vendor_ID, Credits) "
             "VALUES (5, 1, 20240105, 5, ?, 1, 5)",
             {id});
  one->t->clearMessages();
  EXPECT_FALSE(set(*f, "Remarks", std::string("x")));
  EXPECT_EQ(one->lastMessage(), "Some payments or some items has been rejected. Can't delete or edit.");
  EXPECT_FALSE(line(*f, "A", "1", "10"));
}

TEST_P(PurchaseDelete, ReturnedLineBlocksItsEditAndDelete) {
  TPurchaseInvoice* f = invoice("5", "10");
  ASSERT_NE(f, nullptr);
  seed->exec("UPDATE Trans_b SET Qty_out = 1");
  one->event([&] { f->RefreshDocument(); });
  const std::string msg = "Can't edit or delete this record because some of item quantity has been rejected.";
  EXPECT_FALSE(one->event([&] { f->Lines().Edit(); }));
  EXPECT_EQ(one->lastMessage(), msg);
  EXPECT_FALSE(one->event([&] { f->Lines().Delete(); }));
  EXPECT_EQ(one->lastMessage(), msg);
  EXPECT_FALSE(set(*f, "Remarks", std::string("x")));
  EXPECT_EQ(one->lastMessage(), msg);
}

TEST_P(PurchaseDelete, ADeletedLineGivesItsStockAndCreditBack) {
  TPurchaseInvoice* f = invoice("5", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(line(*f, "A", "2", "10"));
  one->event([&] { f->DeleteLine(); });
  EXPECT_EQ(one->lastMessage(), "do you want to delete current record :Aspirin ?");
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(stockIn(), C("5"));
  EXPECT_EQ(ledgerIn(), C("5"));
  EXPECT_EQ(vendorBalance(), C("50"));
  EXPECT_EQ(f->Header().FieldByName("Items_cost").AsCurrency(), C("50"));
}

TEST_P(PurchaseDelete, APaidInvoiceKeepsItsLines) {
  TPurchaseInvoice* f = invoice("5", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Amount", C("20")));
  ASSERT_TRUE(save(*f));
  EXPECT_FALSE(one->event([&] { f->Lines().Delete(); }));
  EXPECT_EQ(one->lastMessage(), "Some payments or some items has been rejected. Can't delete or edit.");
  EXPECT_EQ(stockIn(), C("5"));
}

TEST_P(PurchaseDelete, CancelReversesStockAndVendorAndReleasesTheOrder) {
  seed->exec("INSERT INTO Purchase_a (Store_id, Trans_type, Trans_id, Trans_date, Vendor_id, Posted, Invoice_id) "
             "VALUES (1, 1, 7, 20240105, 1, 1, 99)");
  seed->exec("INSERT INTO Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Qty, Unit_id, Unit_qty, Posted, "
             "Delivered) VALUES (1, 7, 1, 1, 'A', 20, 1, 1, 1, 0)");
  TPurchaseInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(vendor(*f, "V100"));
  ASSERT_TRUE(set(*f, "Order_Id", 7));
  ASSERT_TRUE(set(*f, "Order_Store_Id", 1));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  ASSERT_TRUE(line(*f, "A", "5", "10")) << one->lastMessage();
  EXPECT_EQ(money("SELECT Delivered FROM Purchase_b WHERE Trans_id = 7"), C("5"));
  EXPECT_EQ(vendorBalance(), C("50"));
  const int id = f->CurrentKey().Trans_id;
  one->event([&] { f->DeleteDocument(); });
  EXPECT_EQ(one->lastMessage(), "Attempt to delete transaction number (" + std::to_string(id) + ").");
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(count("SELECT Deleted FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = ?", {id}), 1);
  EXPECT_EQ(stockIn(), Currency{});
  EXPECT_EQ(vendorBalance(), Currency{});
  EXPECT_EQ(count("SELECT Posted FROM Purchase_a WHERE Trans_id = 7"), 0);
  EXPECT_EQ(count("SELECT Invoice_id FROM Purchase_a WHERE Trans_id = 7"), 0);
  EXPECT_EQ(count("SELECT Posted FROM Purchase_b WHERE Trans_id = 7"), 0);
}

TEST_P(PurchaseDelete, ClosingOnAPaidLinelessInvoiceGivesEverythingBack) {
  purchasesMoveCash(true);
  depositCash("100");
  seed->exec("INSERT INTO Purchase_a (Store_id, Trans_type, Trans_id, Trans_date, Vendor_id, Posted, Invoice_id) "
             "VALUES (1, 1, 3, 20240105, 1, 1, 1), (2, 1, 3, 20240105, 1, 1, 8)");
  TPurchaseInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(vendor(*f, "V100"));
  ASSERT_TRUE(set(*f, "Extra_cost", C("60")));
  ASSERT_TRUE(set(*f, "Order_Id", 3));
  ASSERT_TRUE(set(*f, "Order_Store_Id", 1));
  ASSERT_TRUE(save(*f));
  ASSERT_TRUE(set(*f, "Amount", C("50")));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(cashOut(), C("50"));
  EXPECT_EQ(vendorBalance(), C("10"));
  one->t->closeForm(*f);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 5"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Vouchers"), 0);
  EXPECT_EQ(cashOut(), Currency{});
  EXPECT_EQ(vendorBalance(), Currency{});
  EXPECT_EQ(vendorCopy(), Currency{});
  EXPECT_EQ(count("SELECT Posted FROM Purchase_a WHERE Store_id = 1 AND Trans_id = 3"), 0);
  EXPECT_TRUE(one->scalar("SELECT Invoice_id FROM Purchase_a WHERE Store_id = 1 AND Trans_id = 3").isNull());
  EXPECT_EQ(count("SELECT Posted FROM Purchase_a WHERE Store_id = 2 AND Trans_id = 3"), 1);
}

TEST_P(PurchaseDelete, APostponedPurchasePostsNothingAndIsOnlyMarked) {
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Amount, Net_cost) VALUES "
             "(1, 10, 3, ?, 1, 0, 0)",
             {today});
  TPurchaseInvoice* f = open(false);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->GotoKey({1, 10, 3}));
  ASSERT_TRUE(line(*f, "A", "4", "10")) << one->lastMessage();
  EXPECT_EQ(seed->row(1, "A"), std::nullopt);
  EXPECT_EQ(vendorBalance(), Currency{});
  EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C("40"));
  one->event([&] { f->DeleteDocument(); });
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(count("SELECT Deleted FROM Trans_a WHERE Trans_type = 10"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Deleted = 0"), 1);
  EXPECT_EQ(vendorBalance(), Currency{});
}

DOCUMENT_ENGINES(PurchaseDelete);

// ---------------------------------------------------------------------------------------
// The list

using PurchaseList = PurchaseInvoiceTest;

TEST_P(PurchaseList, OpensEmptyMovesWithoutTouchingSettingsAndClosesWhenEmptied) {
  TPurchaseInvoice* f = open(false);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->closed());
  EXPECT_TRUE(f->Header().IsEmpty());
  ASSERT_TRUE(one->event([&] { f->AddInvoice(); }));
  ASSERT_TRUE(vendor(*f, "V100"));
  ASSERT_TRUE(save(*f));
  one->event([&] { f->AddInvoice(); });  // no lines yet: no second invoice
  EXPECT_EQ(f->Header().State(), db::DatasetState::Browse);
  const int settingsRows = count("SELECT COUNT(*) FROM Settings");
  one->t->click(*f, "btnFirst_db1");
  one->t->click(*f, "btnLast_db1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Settings"), settingsRows);
  EXPECT_FALSE(one->settings->UseTotalsAproxNearstInt);
  EXPECT_FALSE(one->settings->UseTotalsAproxHieghtHalf);
  one->event([&] { f->DeleteDocument(); });
  one->t->answerLast(ui::mrYes);
  EXPECT_TRUE(f->closed());
}

TEST_P(PurchaseList, ListsEveryStoreAndFindsByBookId) {
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, book_id) VALUES "
             "(2, 10, 4, 20240105, 1, 77), (1, 5, 2, 20240105, 1, 2)");
  TPurchaseInvoice* f = open(false);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Header().RecordCount(), 2);
  one->event([&] { f->AskGotoBook(); });
  TUniFormAskFor* ask = nullptr;
  for (ui::Form* form : one->t->session().forms())
    if (auto* a = dynamic_cast<TUniFormAskFor*>(form); a && !a->closed()) ask = a;
  ASSERT_NE(ask, nullptr);
  one->t->setText(*ask, "F1", "77");
  one->t->click(*ask, "btnOk");
  EXPECT_EQ(f->CurrentKey().Trans_id, 4);
  EXPECT_EQ(f->CurrentKey().Store_id, 2);
}

DOCUMENT_ENGINES(PurchaseList);

// ---------------------------------------------------------------------------------------
// A fresh window: what is typed into it stays

using PurchaseFreshWindow = PurchaseInvoiceTest;

// On an empty list the window shows no invoice. A vendor's code typed into it (on an Arabic
// keyboard) starts the invoice with that vendor; the line and its save keep it.
TEST_P(PurchaseFreshWindow, TheFirstTypingStartsTheInvoiceAndTheVendorTypedIsSaved) {
  seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES "
             "(3, '1', 'الشفاء', 'Shifa Drug Store', 1)");
  TPurchaseInvoice* f = open(false);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->Header().IsEmpty());
  ASSERT_TRUE(one->t->setText(*f, "xVendor_Code", "١").ok()) << one->lastMessage();
  EXPECT_TRUE(one->t->messages().empty()) << one->lastMessage();
  EXPECT_EQ(f->Header().State(), db::DatasetState::Insert) << "the typing started an invoice";
  EXPECT_EQ(f->Header().FieldByName("Vendor_id").AsInteger(), 3);
  EXPECT_EQ(f->VendorCodeBox().Text, "1");
  EXPECT_EQ(one->t->comp<ui::Label>(*f, "lblVendor_name").Caption.en, "Shifa Drug Store");
  ASSERT_TRUE(line(*f, "A", "2", "10")) << one->lastMessage();
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 5"), 1);
  EXPECT_EQ(count("SELECT Vendor_id FROM Trans_a WHERE Trans_type = 5"), 3);
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 5"), C("20"));
  EXPECT_EQ(vendorBalance(3), C("20"));
  EXPECT_EQ(stockIn(), C("2"));
  expectBooks();
}

// The vendor's code reads the digits of either Arabic keyboard as their Western twins; a
// code no vendor has is still refused, the typing kept.
TEST_P(PurchaseFreshWindow, AVendorCodeReadsArabicIndicDigits) {
  seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES "
             "(3, '17', 'الشفاء', 'Shifa Drug Store', 1)");
  TPurchaseInvoice* f = open();
  ASSERT_NE(f, nullptr);
  struct Case {
    const char* typed;
    int vendor;  // -1: refused
  } cases[] = {{"17", 3}, {"١٧", 3}, {"۱۷", 3}, {"١۷", 3}, {"V100", 1}, {"١٨", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    one->t->clearMessages();
    one->t->setText(*f, "xVendor_Code", c.typed);
    if (c.vendor < 0) {
      EXPECT_EQ(one->lastMessage(), "Incorrect vendor number.");
      EXPECT_EQ(f->VendorCodeBox().Text, "18");
      continue;
    }
    EXPECT_TRUE(one->t->messages().empty()) << one->lastMessage();
    EXPECT_EQ(f->Header().FieldByName("Vendor_id").AsInteger(), c.vendor);
  }
}

// A vendor's code the database cannot look up says the data could not be read (not that
// it could not be saved), in the session's language; the code stays in the box.
TEST_P(PurchaseFreshWindow, AFailedVendorReadSaysItCouldNotBeRead) {
  TPurchaseInvoice* f = open();
  ASSERT_NE(f, nullptr);
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic);
    one->module->RTL = arabic;
    one->t->session().setRtl(arabic);
    one->t->clearMessages();
    seed->exec("ALTER TABLE Vendors RENAME TO Vendors_away");
    one->t->setText(*f, "xVendor_Code", "V100");
    seed->exec("ALTER TABLE Vendors_away RENAME TO Vendors");
    EXPECT_EQ(one->lastMessage(), arabic ? "تعذر فتح البيانات: رفضت قاعدة البيانات الطلب. التفاصيل في سجل البرنامج."
                                         : "The data could not be opened: the database refused the request. The "
                                           "details are in the program's log.");
    EXPECT_EQ(f->VendorCodeBox().Text, "V100");
    while (!one->t->openDialogs().empty()) one->t->answerLast(ui::mrOk);
    one->t->setText(*f, "xVendor_Code", "");
  }
}

// F4 in a window that shows no invoice says why nothing starts, in the session's language,
// and writes nothing.
TEST_P(PurchaseFreshWindow, F4WithoutAnInvoiceSaysWhy) {
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic);
    one->module->RTL = arabic;
    one->t->session().setRtl(arabic);
    TPurchaseInvoice* f = open(false);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->Header().IsEmpty());
    one->t->clearMessages();
    one->t->key(*f, "edtTrans_date", "F4");
    EXPECT_EQ(one->lastMessage(), arabic ? "لا يوجد سند تضاف إليه الأصناف: ابدأ سنداً جديداً أولاً (جديد) أو اكتب في بياناته."
                                         : "There is no document to add lines to: start one first (New), or type in its boxes.");
    EXPECT_FALSE(f->Lines().IsEditing());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a"), 0);
    one->t->closeForm(*f);
  }
}

DOCUMENT_ENGINES(PurchaseFreshWindow);

// ---------------------------------------------------------------------------------------
// Two sessions of one vendor

using PurchaseSessions = PurchaseInvoiceTest;

TEST_P(PurchaseSessions, SavingAtOnceGivesTwoNumbersAndAnExactBalance) {
  DocSession two(*database, 2);
  TPurchaseInvoice* a = open();
  TPurchaseInvoice* b = two.open<TPurchaseInvoice>(false);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  two.event([&] { b->AddInvoice(); });
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::latch start(2);
    std::atomic<int> saved{0};
    auto run = [&](DocSession& d, TPurchaseInvoice& f, const char* extra) {
      d.event([&] {
        if (f.Header().State() != db::DatasetState::Insert) f.Header().Append();
        f.VendorCodeBox().Text = "V100";
        f.Header().FieldByName("Extra_cost").setAsString(extra);
      });
      start.arrive_and_wait();
      if (d.t->click(f, "btnSave_db1").ok() && f.Header().State() == db::DatasetState::Browse) ++saved;
    };
    std::thread ta(run, std::ref(*one), std::ref(*a), "10"), tb(run, std::ref(two), std::ref(*b), "5");
    ta.join();
    tb.join();
    EXPECT_EQ(saved.load(), 2) << one->lastMessage() << two.lastMessage();
  }
  EXPECT_EQ(count("SELECT COUNT(DISTINCT Trans_ID) FROM Trans_a WHERE Trans_type = 5"), 2 * kRounds);
  EXPECT_EQ(vendorBalance(), C("15") * kRounds);
  EXPECT_EQ(vendorCopy(), C("15") * kRounds);
}

DOCUMENT_ENGINES(PurchaseSessions);

}  // namespace
}  // namespace docstest
