// Sales lines that a conversion writes and lines typed on the sales invoice, held side by
// side: a converted line carries what a typed one derives (its net unit price and profit),
// and a saved line keeps its own tax on a later edit unless its item or unit changes. A
// conversion asks the sales invoice's Add right and keeps to the customer's credit limit.
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include <tuple>

#include "DocumentSession.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Label.h"
#include "sales/BookingPost.h"
#include "sales/ItemBooking.h"
#include "sales/OfferPost.h"
#include "sales/SalesInvoice.h"
#include "sales/SaleFromSource.h"
#include "sales/SalesOffer.h"

namespace docstest {
namespace {

class ConvertedSaleLinesTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')");
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES "
               "(0, '0', 'نقدي', 'Cash', 1), (1, 'C1', 'عميل', 'Client', 1)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'كرتونة', 'Pack')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "4", "10");
    seed->unit("A", 2, "10", "40", "100");
    seed->item("B", "Bandage");
    seed->unit("B", 1, "1", "2", "30");
    seed->stockRow(1, "A", 7, 20270101, "1000", "0");
    seed->stockRow(1, "A", 0, 0, "1000", "0");
    seed->stockRow(1, "B", 0, 0, "100", "0");
    seed->exec("UPDATE Items SET Has_VAT = 0");
    one = std::make_unique<DocSession>(*database);
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
    one.reset();
    seed.reset();
    database.reset();
  }

  struct TLineValues {
    int unit;
    const char* qty;
    const char* price;
    const char* discA;
  };
  // The columns a saved line derives from what was typed into it.
  static constexpr const char* kDerived = "Cost, Profit, Disc_a, Disc_b, Disc_a_2, Disc_b_2, Bonus_Qty";
  std::vector<std::string> derived(int invoice) {
    const auto r = one->s.conn().query(std::string("SELECT ") + kDerived +
                                           " FROM Trans_b WHERE Trans_type = 7 AND Trans_id = ? ORDER BY Row_id",
                                       {invoice});
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.rows.size(), 1u);
    std::vector<std::string> out;
    if (r.rows.size() == 1)
      for (const auto& v : r.rows[0]) out.push_back((v.isNull() ? Currency{} : v.AsCurrency()).toFixed(4));
    return out;
  }
  int lastInvoice() { return static_cast<int>(one->scalar("SELECT MAX(Trans_ID) FROM Trans_a WHERE Trans_type = 7").AsInteger()); }
  template <class F>
  bool header(F& f, int cust) {
    return one->event([&] {
      if (!f.Header().IsEditing()) f.Header().Edit();
      f.Header().FieldByName("Cust_id").setAsInteger(cust);
      f.Header().Post();
    });
  }
  // The typed line's fields in the order a user fills them.
  static void fill(db::Dataset& l, const TLineValues& v, int batch) {
    l.FieldByName("Item_id").setAsString("A");
    l.FieldByName("Unit_id").setAsInteger(v.unit);
    l.FieldByName("Qty").setAsCurrency(C(v.qty));
    l.FieldByName("Price").setAsCurrency(C(v.price));
    l.FieldByName("Disc_a").setAsCurrency(C(v.discA));
    if (batch) {
      l.FieldByName("Batch_id").setAsInteger(batch);
      l.FieldByName("Exp_date").setAsInteger(20270101);
    }
  }
  template <class F>
  bool typeLine(F& f, const TLineValues& v, int batch) {
    return one->event([&] {
      f.Lines().Append();
      fill(f.Lines(), v, batch);
      f.Lines().Post();
    });
  }
  // An invoice converted from an offer of customer 1 with one line; its number.
  int fromOffer(const TLineValues& v) {
    const int offer = newOffer(v);
    if (!offer) return 0;
    if (!one->event([&] {
          auto& post = ui::FormInstance<TSalesPost>();
          post.OpenLists();
          post.Convert(1, offer, nextBook());
        }))
      return 0;
    return lastInvoice();
  }
  // An invoice converted from a booking of customer 1 with one line in batch 7; its number.
  int fromBooking(const TLineValues& v) {
    const int booking = newBooking(v);
    return booking && convertBooking(booking) ? lastInvoice() : 0;
  }
  // An offer of customer 1 with one line, and a booking of customer 1 with one line in
  // batch 7, saved and closed; their numbers (0 when refused).
  int newOffer(const TLineValues& v) { return saved<TOfferEdit>(v, 0); }
  int newBooking(const TLineValues& v) { return saved<TBookEdit>(v, 7); }
  template <class F>
  int saved(const TLineValues& v, int batch) {
    F* f = one->open<F>(true);
    if (!f || !header(*f, 1) || !typeLine(*f, v, batch)) return 0;
    const int id = f->CurrentKey().Trans_id;
    one->event([&] { f->Close(); });
    return id;
  }
  bool convertBooking(int booking) {
    return one->event([&] {
      auto& post = ui::FormInstance<TSalesPost2>();
      post.OpenLists();
      post.Convert(1, booking, nextBook());
    });
  }
  // An invoice of customer 1 with the line typed on the sales invoice screen; its number.
  int typed(const TLineValues& v) {
    TSalesInvoice* f = one->open<TSalesInvoice>(true);
    if (!f || !header(*f, 1) || !typeLine(*f, v, 7)) return 0;
    const int invoice = f->CurrentKey().Trans_id;
    one->event([&] { f->Close(); });
    return invoice;
  }
  TSalesInvoice* invoiceScreen(int invoice) {
    TSalesInvoice* f = one->open<TSalesInvoice>(true);
    if (!f || !one->event([&] { f->GotoKey({1, 7, invoice}); }) || f->CurrentKey().Trans_id != invoice) return nullptr;
    return f;
  }
  std::string nextBook() { return std::to_string(++book); }
  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }

  int book = 100;
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
};

using ConvertedLines = ConvertedSaleLinesTest;

TEST_P(ConvertedLines, CarryTheNetPriceAndProfitOfATypedLine) {
  struct Case {
    const char* name;
    TLineValues line;
    Currency cost, profit;  // Price - Disc_a; Qty x (Cost - the unit's purchase cost)
  } cases[] = {
      {"2 packs at 100 less 10", {2, "2", "100", "10"}, C("90"), C("100")},
      {"3 packs at 95 without discount", {2, "3", "95", "0"}, C("95"), C("165")},
      {"5 boxes at 12 less 1.50", {1, "5", "12", "1.5"}, C("10.5"), C("32.5")},
  };
  for (const auto& c : cases) {
    const int byHand = typed(c.line);
    ASSERT_GT(byHand, 0) << c.name << ": " << one->lastMessage();
    const std::vector<std::string> want = derived(byHand);
    ASSERT_EQ(want.size(), 7u) << c.name;
    EXPECT_EQ(want[0], c.cost.toFixed(4)) << c.name;
    EXPECT_EQ(want[1], c.profit.toFixed(4)) << c.name;
    for (const auto& [source, invoice] : {std::pair{"offer", fromOffer(c.line)}, std::pair{"booking", fromBooking(c.line)}}) {
      ASSERT_GT(invoice, 0) << c.name << " from the " << source << ": " << one->lastMessage();
      EXPECT_EQ(derived(invoice), want) << c.name << " from the " << source << " (" << kDerived << ")";
      // The invoice screen's line discounts read the stored net price.
      TSalesInvoice* f = invoiceScreen(invoice);
      ASSERT_NE(f, nullptr) << c.name;
      auto* label = dynamic_cast<ui::Label*>(f->findComponent("lblTotalDisc"));
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->Caption.en, (C(c.line.price) - c.cost).mul(C(c.line.qty)).toFixed(2))
          << c.name << " from the " << source;
      one->event([&] { f->Close(); });
    }
  }
}

TEST_P(ConvertedLines, ProfitIsMeasuredAgainstTheBatchsStoredPurchasePrice) {
  struct Case {
    const char* name;
    const char* purchase;  // the batch's row in the item's prices; null: none
    Currency profit;       // 2 packs at 100
  } cases[] = {
      {"no price row: the pack's cost 40", nullptr, C("120")},
      {"a purchase price of 35", "35", C("130")},
      {"a row of a sales price fix alone", "0", C("120")},
  };
  const TLineValues line{2, "2", "100", "0"};
  for (const auto& c : cases) {
    seed->exec("DELETE FROM Items_prices");
    if (c.purchase)
      seed->exec(std::string("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) "
                             "VALUES ('A', 2, 7, 20270101, ") + c.purchase + ", 100)");
    const int converted = fromBooking(line);
    ASSERT_GT(converted, 0) << c.name << ": " << one->lastMessage();
    EXPECT_EQ(derived(converted).at(1), c.profit.toFixed(4)) << c.name << ", converted";
    const int byHand = typed(line);
    ASSERT_GT(byHand, 0) << c.name << ": " << one->lastMessage();
    EXPECT_EQ(derived(byHand).at(1), c.profit.toFixed(4)) << c.name << ", typed";
  }
}

DOCUMENT_ENGINES(ConvertedLines);

// The three ways an open offer or booking becomes a sales invoice: the offers' list, the
// bookings' list and the booking screen's own Convert. Each case clicks Convert on its
// document; answering the question and the book id it then asks converts it.
class SourceConversionTest : public ConvertedSaleLinesTest {
 protected:
  struct TWay {
    const char* name;
    bool offer;      // converts an offer, else a booking
    bool fromList;   // the conversion list, else the booking screen
  };
  static constexpr TWay kWays[] = {
      {"offers' list", true, true}, {"bookings' list", false, true}, {"booking screen", false, false}};
  int source(const TWay& w, const TLineValues& v) { return w.offer ? newOffer(v) : newBooking(v); }
  // Clicks Convert on the document; the screen stays open in screen.
  void click(const TWay& w, int id) {
    if (w.fromList) {
      one->event([&] {
        TConversionList& f = w.offer ? static_cast<TConversionList&>(ui::FormInstance<TSalesPost>())
                                     : static_cast<TConversionList&>(ui::FormInstance<TSalesPost2>());
        f.OpenLists();
        f.Show();
        screen = &f;
      });
      one->event([&] { static_cast<TConversionList*>(screen)->ConvertCurrent(); });
      return;
    }
    TBookEdit* f = one->open<TBookEdit>(true);
    ASSERT_NE(f, nullptr);
    screen = f;
    ASSERT_TRUE(one->event([&] { f->GotoKey({1, 9, id}); }));
    ASSERT_EQ(f->CurrentKey().Trans_id, id);
    one->event([&] { f->ConvertToInvoice(); });
  }
  // Every way asks the question, then the book id.
  void answer() {
    one->t->answerLast(ui::mrYes);
    one->t->answerLast(ui::mrOk, nextBook());
  }
  void close() {
    if (screen) one->event([&] { screen->Close(); });
    screen = nullptr;
  }
  bool stillOpen(const TWay& w, int id) {
    return money(w.offer ? "SELECT COUNT(*) FROM Offers_a WHERE Posted = 0 AND Trans_id = ?"
                         : "SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 9 AND Posted = 0 AND Trans_ID = ?",
                 {id}) == C("1");
  }
  Currency invoices() { return money("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 7"); }
  Currency owed() { return money("SELECT SUM(Trans_debits) - SUM(Trans_credits) FROM Cust_ledger WHERE Cust_id = 1"); }

  ui::Form* screen = nullptr;
};

using ConversionRights = SourceConversionTest;

// Each way writes a sales invoice: a user refused the invoice's Add right is refused at
// Convert before any question and nothing is written, while the screens still open; with
// the right the same document converts.
TEST_P(ConversionRights, ConvertingAsksTheSalesInvoicesAddRight) {
  const TLineValues line{1, "2", "4", "0"};
  for (const TWay& w : kWays) {
    one->module->UserInfo->UserRights.clear();
    const int id = source(w, line);
    ASSERT_GT(id, 0) << w.name << ": " << one->lastMessage();
    const Currency before = invoices(), debt = owed();
    const std::string stock = seed->everything();
    const std::size_t shown = one->t->dialogs().size();
    one->rights(true, false, true, true, sales::kSalesInvoiceKey);
    click(w, id);
    ASSERT_NE(screen, nullptr) << w.name << ": the screen opens without the right";
    EXPECT_EQ(one->lastMessage(), "Sorry, you are not permitted to add.") << w.name;
    EXPECT_EQ(one->t->dialogs().size(), shown + 1) << w.name << ": nothing is asked after the refusal";
    EXPECT_EQ(invoices(), before) << w.name;
    EXPECT_EQ(owed(), debt) << w.name;
    EXPECT_EQ(seed->everything(), stock) << w.name;
    EXPECT_TRUE(stillOpen(w, id)) << w.name;
    close();

    one->rights(true, true, true, true, sales::kSalesInvoiceKey);
    click(w, id);
    answer();
    EXPECT_EQ(invoices(), before + C("1")) << w.name << ": " << one->lastMessage();
    EXPECT_FALSE(stillOpen(w, id)) << w.name;
    EXPECT_EQ(owed(), debt + C("8")) << w.name;
    close();
  }
}

DOCUMENT_ENGINES(ConversionRights);

using ConversionCredit = SourceConversionTest;

// A conversion debits the customer with the invoice's net: above the credit the customer
// has left it is refused with the limit's text and writes nothing; a net the credit covers
// exactly converts.
TEST_P(ConversionCredit, ANetAboveTheCustomersCreditIsRefused) {
  const TLineValues line{1, "2", "4", "0"};  // a net of 8
  for (const TWay& w : kWays) {
    const int id = source(w, line);
    ASSERT_GT(id, 0) << w.name << ": " << one->lastMessage();
    const Currency before = invoices(), debt = owed();
    const std::string stock = seed->everything();
    seed->exec("UPDATE Customers SET Max_credits = ? WHERE Cust_id = 1", {debt + C("7")});
    click(w, id);
    answer();
    EXPECT_EQ(one->lastMessage(), "The customer exceeded his credits limit.") << w.name;
    EXPECT_EQ(invoices(), before) << w.name;
    EXPECT_EQ(owed(), debt) << w.name;
    EXPECT_EQ(seed->everything(), stock) << w.name;
    EXPECT_TRUE(stillOpen(w, id)) << w.name;
    close();

    seed->exec("UPDATE Customers SET Max_credits = ? WHERE Cust_id = 1", {debt + C("8")});
    click(w, id);
    answer();
    EXPECT_EQ(invoices(), before + C("1")) << w.name << ": " << one->lastMessage();
    EXPECT_EQ(owed(), debt + C("8")) << w.name;
    close();
  }
}

DOCUMENT_ENGINES(ConversionCredit);

using EditedLines = ConvertedSaleLinesTest;

// A line of 2 boxes at 10 saved while VAT was 5 %, edited after the settings moved to 15 %:
// its percent stays unless another item or unit is chosen, and the tax follows the price.
TEST_P(EditedLines, KeepTheirTaxPercentUnlessTheItemOrUnitChanges) {
  seed->exec("UPDATE Items SET Has_VAT = 1");
  struct Case {
    const char* name;
    std::function<void(db::Dataset&)> edit;
    double percent, amount;
    const char* discA;
    const char* discA2;
  } cases[] = {
      {"quantity", [](db::Dataset& l) { l.FieldByName("Qty").setAsInteger(3); }, 5, 0.5, "0", "0"},
      {"price", [](db::Dataset& l) { l.FieldByName("Price").setAsInteger(20); }, 5, 1, "0", "0"},
      // The VAT is on the price less the discounts: 5 % of 9, of 9, of 8.
      {"first discount", [](db::Dataset& l) { l.FieldByName("Disc_a").setAsInteger(1); }, 5, 0.45, "1", "0"},
      {"second discount percent", [](db::Dataset& l) { l.FieldByName("Disc_b_2").setAsInteger(10); }, 5, 0.45, "0", "1"},
      {"second discount", [](db::Dataset& l) { l.FieldByName("Disc_a_2").setAsInteger(2); }, 5, 0.4, "0", "2"},
      {"unit", [](db::Dataset& l) { l.FieldByName("Unit_id").setAsInteger(2); }, 15, 15, "0", "0"},
      {"item", [](db::Dataset& l) { l.FieldByName("Item_id").setAsString("B"); }, 15, 4.5, "0", "0"},
  };
  for (const auto& c : cases) {
    one->settings->SalesTax = C("5");
    TSalesInvoice* f = one->open<TSalesInvoice>(true);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(header(*f, 1)) << c.name;
    ASSERT_TRUE(one->event([&] {
      f->Lines().Append();
      f->Lines().FieldByName("Item_id").setAsString("A");
      f->Lines().FieldByName("Qty").setAsInteger(2);
      f->Lines().Post();
    })) << c.name << ": " << one->lastMessage();
    const int invoice = f->CurrentKey().Trans_id;
    ASSERT_DOUBLE_EQ(one->scalar("SELECT TaxPercent FROM Trans_b WHERE Trans_id = ?", {invoice}).AsFloat(), 5) << c.name;

    one->settings->SalesTax = C("15");
    ASSERT_TRUE(one->event([&] {
      f->Lines().Edit();
      c.edit(f->Lines());
      f->Lines().Post();
    })) << c.name << ": " << one->lastMessage();
    const auto r = one->s.conn().query(
        "SELECT TaxPercent, TaxAmount, Disc_a, Disc_a_2, Cost, Price, Qty FROM Trans_b WHERE Trans_type = 7 AND Trans_id = ?",
        {invoice});
    ASSERT_EQ(r.size(), 1u) << c.name;
    const auto& row = r.rows[0];
    EXPECT_DOUBLE_EQ(row[0].AsFloat(), c.percent) << c.name;
    EXPECT_DOUBLE_EQ(row[1].AsFloat(), c.amount) << c.name;
    EXPECT_EQ(row[2].AsCurrency(), C(c.discA)) << c.name;
    EXPECT_EQ(row[3].AsCurrency(), C(c.discA2)) << c.name;
    EXPECT_EQ(row[4].AsCurrency(), row[5].AsCurrency() - C(c.discA) - C(c.discA2)) << c.name;
    // The header holds the line as saved: its goods, and its VAT on them.
    const Currency goods = (row[5].AsCurrency() - C(c.discA) - C(c.discA2)).mul(row[6].AsCurrency());
    EXPECT_EQ(money("SELECT Items_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {invoice}), goods) << c.name;
    EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {invoice}),
              goods + Currency::fromDouble(c.amount).mul(row[6].AsCurrency()))
        << c.name;
    one->event([&] { f->Close(); });
  }
}

DOCUMENT_ENGINES(EditedLines);

}  // namespace
}  // namespace docstest
