// Placing an order: what an empty or two-store cart leaves (nothing), what a booking holds
// (header, lines by batch, history, reservation, totals), short stock named to the customer,
// the order mail against a local SMTP server, and two customers taking the last units at once.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <thread>

#include "ShopFixture.h"
#include "foundation/session/CartData.h"
#include "frame/dialogs/Cart.h"
#include "support/ExpectBooksBalance.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "support/FakeSmtpServer.h"
#include "sales/BookingPosting.h"
#include "engines/ledger/CashLedger.h"
#include "webshop/CartForm.h"
#include "webshop/CartPayment.h"
#include "webshop/ItemWebEdit.h"
#include "webshop/OrderMail.h"
#include "webshop/OrderListsEdit.h"
#include "webshop/OrderPlacement.h"
#include "webshop/ShopStart.h"

namespace shoptest {
namespace {

// Base fixture for the order tests: a shop with items and customer 7 signed in. A test stocks
// items, fills the cart through add(), then presses the order button through order(), which leaves
// the page open in `page` so its fields can be read or the button pressed again. OrderOn and
// OrderMailTest build on it.
class Order : public ::testing::Test {
 protected:
  explicit Order(settingstest::Engine engine = settingstest::Engine::Sqlite) : shop(engine) {}
  void SetUp() override {
    // Skipping here also keeps the test body from running, so an engine that is not available does
    // not count as a failure.
    if (!shop.available()) GTEST_SKIP();
    shop.items();
    shop.customerRow(7, "Nour", "nour", true, true, true);
    shop.customer(7, 1);
    shop.module().UserInfo->User_name = "OGPGFHCH";
    shop.setup().MessageOrderE = "Thank you for your order.";
  }
  // Puts an item in the cart the way a customer does: opens its page, clicks the cart button
  // `times` times and closes the page. Repeated clicks raise the quantity of one line. An ASSERT
  // in here ends only this helper, not the test that called it.
  void add(const std::string& id, int times) {
    shop.t().run([&] { ShowItemWebDetails(id); });
    auto* f = shop.s.form<TItemWebEdit>();
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < times; ++i) shop.t().click(*f, "btnCart");
    shop.t().closeForm(*f);
  }
  // Opens the order page and presses "Make Order"; the messages shown.
  std::vector<std::string> order() {
    // Drops whatever earlier steps left, so the list returned holds only what this press of the
    // button showed.
    shop.s.takeMessages();
    shop.t().run([] { ShowCartPayment(); });
    page = shop.s.form<TCartPayment>();
    // ASSERT macros need a void function, so this one records the failure and leaves by hand.
    // Without the return the click below would go through a null page.
    EXPECT_NE(page, nullptr);
    if (!page) return {};
    shop.t().click(*page, "btnCart");
    return shop.s.takeMessages();
  }
  int count(const std::string& sql) { return shop.s.count(sql); }
  // The list may not exist yet in a session that has put nothing in its cart; that counts as no
  // lines.
  size_t cartLines() { return shop.module().CartList ? shop.module().CartList->Cart.size() : 0; }
  Shop shop;
  TCartPayment* page = nullptr;
};

// Compared as a whole with the page's message, so the wording must match to the letter.
const char* kEmptyCart =
    "Shopping cart is currently empty Add items to your cart and view them here before you checkout.";

TEST_F(Order, AnEmptyCartBooksNothing) {
  EXPECT_EQ(order(), std::vector<std::string>{kEmptyCart});
  add("P2", 1);  // no stock: quantity 0
  // A line whose quantity is 0 counts as nothing ordered: the customer gets the same message as
  // with no line at all.
  EXPECT_EQ(order(), std::vector<std::string>{kEmptyCart});
  EXPECT_EQ(count("Select Count(*) From Trans_a"), 0);
  // The history must stay empty too; a refused order leaves no trace of a first state.
  EXPECT_EQ(count("Select Count(*) From Trans_A_Action_Log"), 0);
}

// Both stores hold enough P1 for their line, so the only thing that can stop this order is the mix
// of stores.
TEST_F(Order, ACartOfTwoStoresBooksNothing) {
  shop.stock(1, "P1", "5");
  shop.stock(2, "P1", "5");
  add("P1", 1);
  shop.t().run([&] {
    // The second store's line is a copy of the first with only the store changed. It goes straight
    // into the session's cart instead of through the item page.
    TCart other = shop.module().CartList->Cart[0];
    other.Store_id = 2;
    shop.module().CartList->Cart.push_back(other);
  });
  const auto shown = order();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("more than one store"), std::string::npos) << shown[0];
  EXPECT_EQ(count("Select Count(*) From Trans_a"), 0);
  EXPECT_EQ(count("Select Count(*) From Trans_b"), 0);
  // Nothing may be reserved in either store, not even for the line that alone would have been a
  // valid order.
  EXPECT_EQ(shop.s.scalar("Select Sum(Qty_book) From Items_stock").AsCurrency(), Currency{});
  EXPECT_EQ(cartLines(), 2u) << "the cart stays";
}

TEST_F(Order, TheCartBecomesABookingReservedByBatch) {
  // Batch 2 is stocked before batch 1 on purpose: taking stock in the order it was entered would
  // give the wrong lines. The 4 pieces must come as all 3 of batch 1 and 1 of the 2 in batch 2.
  shop.stock(1, "P1", "2", 2);
  shop.stock(1, "P1", "3", 1);
  add("P1", 4);
  EXPECT_EQ(order(), std::vector<std::string>{"Thank you for your order."});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->edInvoiceNo->Text, "1");
  EXPECT_EQ(page->edCustomer->Text, "nour");
  // 4 pieces at 10 are 40, the tax of 1.50 a piece makes 6, and the net is 46. The page must show
  // the same money as the header read from the table below.
  EXPECT_EQ(page->edGross->Text, "40");
  EXPECT_EQ(page->edTaxAmount->Text, "6");
  EXPECT_EQ(page->edNetCost->Text, "46");
  auto h = shop.s.s.db.conn().query(
      "Select Store_id, Cust_id, User_id, DeliveryStatus_id, ISWebSite, Items_cost, Net_cost From Trans_a "
      "Where Trans_type = 9 And Trans_ID = 1");
  ASSERT_EQ(h.rows.size(), 1u);
  EXPECT_EQ(h.rows[0][0].AsInteger(), 1);
  EXPECT_EQ(h.rows[0][1].AsInteger(), 7);
  // A web order is stored under user 0, and the customer is found in Cust_id. Delivery state 3 is
  // the one a new web booking starts in, and the history row checked below must lead to the same
  // state.
  EXPECT_EQ(h.rows[0][2].AsInteger(), 0);
  EXPECT_EQ(h.rows[0][3].AsInteger(), 3);
  EXPECT_NE(h.rows[0][4].AsInteger(), 0);
  EXPECT_EQ(h.rows[0][5].AsCurrency(), Currency::fromInt(40));
  EXPECT_EQ(h.rows[0][6].AsCurrency(), Currency::fromInt(46));
  auto lines = shop.s.s.db.conn().query("Select Batch_id, Qty From Trans_b Where Trans_type = 9 Order By Row_id");
  ASSERT_EQ(lines.rows.size(), 2u);
  EXPECT_EQ(lines.rows[0][0].AsInteger(), 1) << "lowest batch first";
  EXPECT_EQ(lines.rows[0][1].AsCurrency(), Currency::fromInt(3));
  EXPECT_EQ(lines.rows[1][0].AsInteger(), 2);
  EXPECT_EQ(lines.rows[1][1].AsCurrency(), Currency::fromInt(1));
  // A booking only reserves: the 4 pieces show in Qty_book, spread over both batches.
  EXPECT_EQ(shop.s.scalar("Select Sum(Qty_book) From Items_stock").AsCurrency(), Currency::fromInt(4));
  // One history row is expected, numbered 1, going from state 0 (nothing before) to 3, the state
  // the header carries.
  auto log = shop.s.s.db.conn().query("Select Row_id, BeforeSate_ID, NextSate_ID From Trans_A_Action_Log");
  ASSERT_EQ(log.rows.size(), 1u);
  EXPECT_EQ(log.rows[0][0].AsInteger(), 1);
  EXPECT_EQ(log.rows[0][1].AsInteger(), 0);
  EXPECT_EQ(log.rows[0][2].AsInteger(), 3);
  // The cart is emptied once the order stands, while the page goes on showing the booking, with
  // one row for each batch line.
  EXPECT_EQ(cartLines(), 0u);
  EXPECT_EQ(page->Lines->RecordCount(), 2);
}

TEST_F(Order, PartOfTheOrderIsKeptOnlyOnceTheCustomerHasSeenIt) {
  shop.stock(1, "P1", "2");
  add("P1", 2);
  // Changing Qty_out behind the cart's back leaves 1 of the 2 pieces, while the cart line still
  // asks for 2.
  shop.s.exec("Update Items_stock Set Qty_out = 1");  // sold meanwhile
  // Taken after the update above, so the made-up sale belongs to the starting point and is not
  // reported as a difference at the end.
  const books::Baseline seeded = books::TakeBaseline(shop.s.s.db.conn());
  const Currency held = shop.s.scalar("Select Qty_out From Items_stock").AsCurrency();
  // Asked first: nothing is kept while the question is open, and No keeps nothing.
  EXPECT_TRUE(order().empty());
  auto asked = shop.t().openDialogs();
  ASSERT_EQ(asked.size(), 1u);
  // The figures are what can be had over what was ordered: 1 of 2.
  EXPECT_NE(asked[0].text.find("Panadol: 1 / 2"), std::string::npos) << asked[0].text;
  EXPECT_NE(asked[0].text.find("order what is available only?"), std::string::npos) << asked[0].text;
  EXPECT_EQ(count("Select Count(*) From Trans_a"), 0);
  EXPECT_EQ(shop.s.scalar("Select Qty_out From Items_stock").AsCurrency(), held);
  shop.s.answer(ui::mrNo);
  EXPECT_EQ(count("Select Count(*) From Trans_a"), 0);
  EXPECT_EQ(cartLines(), 1u);
  // An empty number on the page is how a test tells that no booking was made. The cart still holds
  // its line, so the same page can ask again.
  EXPECT_EQ(page->edInvoiceNo->Text, "");
  // Yes books what was shown.
  shop.t().click(*page, "btnCart");
  ASSERT_TRUE(shop.s.answer(ui::mrYes));
  // After Yes the shortage is told once more, in the message that closes the order.
  const auto shown = shop.s.takeMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Panadol: 1 / 2"), std::string::npos) << shown[0];
  EXPECT_EQ(page->edInvoiceNo->Text, "1");
  // 1 piece at 10 plus its 1.50 of tax, not the 23 that the 2 pieces in the cart would cost.
  EXPECT_EQ(page->edNetCost->Text, "11.5") << "charged for what was reserved";
  EXPECT_EQ(shop.s.scalar("Select Net_cost From Trans_a").AsCurrency(), *Currency::parse("11.5"));
  EXPECT_EQ(cartLines(), 0u);
  ExpectBooksBalance(shop.s.s.db.conn(), &seeded);
}

// A Yes counts only for the figures that were on the screen. Stock is checked again when the
// answer arrives, and a different result leads to a new question instead of a booking.
TEST_F(Order, WhatTheCustomerSawMustStillHoldWhenHeSaysYes) {
  shop.stock(1, "P1", "3");
  add("P1", 3);
  // 3 pieces held and 1 out leave 2, so the first question offers 2 of 3.
  shop.s.exec("Update Items_stock Set Qty_out = 1");
  order();
  ASSERT_EQ(shop.t().openDialogs().size(), 1u);
  EXPECT_NE(shop.t().openDialogs()[0].text.find("Panadol: 2 / 3"), std::string::npos);
  // Another unit goes before the answer: the new outcome is asked again, nothing kept.
  shop.s.exec("Update Items_stock Set Qty_out = 2");
  // The baseline has to follow the second change of stock; one taken earlier would show that unit
  // as an unexplained difference.
  const books::Baseline sold = books::TakeBaseline(shop.s.s.db.conn());
  ASSERT_TRUE(shop.s.answer(ui::mrYes));
  const auto again = shop.t().openDialogs();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NE(again[0].text.find("Panadol: 1 / 3"), std::string::npos) << again[0].text;
  EXPECT_EQ(count("Select Count(*) From Trans_a"), 0);
  // Nothing has changed since the second question, so this Yes books the 1 piece it offered.
  ASSERT_TRUE(shop.s.answer(ui::mrYes));
  EXPECT_EQ(count("Select Count(*) From Trans_a"), 1);
  EXPECT_EQ(shop.s.scalar("Select Sum(Qty) From Trans_b").AsCurrency(), Currency::fromInt(1));
  ExpectBooksBalance(shop.s.s.db.conn(), &sold);
}

// The same order page on either engine.
class OrderOn : public Order, public ::testing::WithParamInterface<settingstest::Engine> {
 protected:
  OrderOn() : Order(GetParam()) {}
};

TEST_P(OrderOn, ABoxLineIsBookedInTheBoxAtTheBoxPrice) {
  shop.stock(1, "P1", "30");
  add("P1", 1);
  // One box of 12 chosen on the cart page: 12 x the web price of 10, and its tax.
  shop.t().run([&] {
    // The line is switched to the box by hand, so unit, pieces in it, price and tax must change
    // together. Tax is for one box: 15 % of 120 is 18. The quantity stays 1 and now means one box.
    TCart& line = shop.module().CartList->Cart[0];
    line.Unit_id = 2;
    line.Unit_qty = Currency::fromInt(12);
    line.Price = Currency::fromInt(120);
    line.TaxAmount = Currency::fromInt(18);
  });
  EXPECT_EQ(order(), std::vector<std::string>{"Thank you for your order."}) << "nothing was booked short";
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->edGross->Text, "120");
  EXPECT_EQ(page->edTaxAmount->Text, "18");
  EXPECT_EQ(page->edNetCost->Text, "138");
  auto line = shop.s.s.db.conn().query("Select Unit_id, Unit_qty, Qty, Qty_out, Price, TaxAmount From Trans_b "
                                       "Where Trans_type = 9 And Trans_id = 1");
  ASSERT_EQ(line.rows.size(), 1u);
  EXPECT_EQ(line.rows[0][0].AsInteger(), 2);
  // The line keeps the box as sold: Qty 1 of a unit holding 12, with price and tax for a whole
  // box. Qty_out alone is in pieces, 1 x 12 = 12, the figure that matches the stock.
  EXPECT_EQ(line.rows[0][1].AsCurrency(), Currency::fromInt(12));
  EXPECT_EQ(line.rows[0][2].AsCurrency(), Currency::fromInt(1));
  EXPECT_EQ(line.rows[0][3].AsCurrency(), Currency::fromInt(12));
  EXPECT_EQ(line.rows[0][4].AsCurrency(), Currency::fromInt(120));
  EXPECT_EQ(line.rows[0][5].AsCurrency(), Currency::fromInt(18));
  // The page's lines show the box with its net and tax.
  ASSERT_EQ(page->Lines->RecordCount(), 1);
  EXPECT_EQ(page->Lines->FieldByName("UnitNameE").AsString(), "Box");
  EXPECT_EQ(page->Lines->FieldByName("Qty").AsCurrency(), Currency::fromInt(1));
  // In these rows Gross holds the line with its tax, 120 + 18 = 138, while the page's edGross
  // above is the goods without tax, 120.
  EXPECT_EQ(page->Lines->FieldByName("Gross").AsCurrency(), Currency::fromInt(138));
  // Stock is reserved in pieces, so one box takes 12 of the 30 and not 1.
  EXPECT_EQ(shop.s.scalar("Select Sum(Qty_book) From Items_stock").AsCurrency(), Currency::fromInt(12));
  EXPECT_EQ(shop.s.scalar("Select Net_cost From Trans_a").AsCurrency(), Currency::fromInt(138));
}

// An order of 4 pieces of P1 at 10 (VAT 15 %), 3 from batch 1 and 1 from batch 2, worked by
// hand: lines of 30.00 and 10.00 carrying 4.50 and 1.50 (1.50 a piece), goods 40.00, VAT
// 6.00, net 46.00. The booking's header is written once, with that money, and the books
// hold it to its lines.
TEST_P(OrderOn, TheBookingsHeaderIsWrittenOnceWithTheMoneyOfItsLines) {
  shop.stock(1, "P1", "3", 1);
  shop.stock(1, "P1", "2", 2);
  db::Connection& conn = shop.s.s.db.conn();
  const books::Baseline seeded = books::TakeBaseline(conn);
  add("P1", 4);
  // The order is written through the session's own connection, so the writes are counted there.
  // The tests' connection `conn` is used for reading the result.
  db::Connection& session = *shop.module().Conn->Db();
  // Read after the cart is filled and just before the order, so the difference covers the placing
  // of the order alone.
  const std::uint64_t writes = session.tableWriteCount("Trans_a");
  EXPECT_EQ(order(), std::vector<std::string>{"Thank you for your order."});
  // Exactly one more write: a header first inserted without money and then updated with its totals
  // would count as two and fail here.
  EXPECT_EQ(session.tableWriteCount("Trans_a"), writes + 1);
  const auto h = conn.query("Select Items_cost, TaxAmount, Net_cost From Trans_a Where Trans_type = 9");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h.rows[0][0].AsCurrency(), Currency::fromInt(40));
  // The header's TaxAmount is the tax of the whole booking, unlike the column of the same name in
  // the lines, which is for one unit.
  EXPECT_DOUBLE_EQ(h.rows[0][1].AsFloat(), 6);
  EXPECT_EQ(h.rows[0][2].AsCurrency(), Currency::fromInt(46));
  const auto lines = conn.query("Select Qty, TaxPercent, TaxAmount From Trans_b Where Trans_type = 9 Order By Row_id");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines.rows[0][0].AsCurrency(), Currency::fromInt(3));
  EXPECT_EQ(lines.rows[1][0].AsCurrency(), Currency::fromInt(1));
  // Both lines carry the same 1.5 although their quantities differ, because the tax is kept for
  // each unit: 3 x 1.5 + 1 x 1.5 gives the header's 6.
  for (const auto& l : lines.rows) {
    EXPECT_DOUBLE_EQ(l[1].AsFloat(), 15);
    EXPECT_DOUBLE_EQ(l[2].AsFloat(), 1.5);
  }
  ExpectBooksBalance(conn, &seeded);
}

// What the shop shows and the order says is what the customer is charged. A syrup at 3.30
// carrying 15 % VAT, with "Round total cost to nearest integer" on, worked by hand:
// - one bottle shows at 3.30 + its VAT of 0.495 -> 0.50 (one unit's VAT to the cent; the
//   totals rounding is no part of it) = 3.80;
// - ten in the cart: goods 33.00, the line's VAT 15 % of 33.00 = 4.95 rounded once, 37.95,
//   and the total rounded to the nearest integer: 38;
// - the booking holds goods 33.00, VAT 4.95 and net 38.00, its line 15 % (0.495 a bottle);
// - the invoice made of the booking charges 33.00 + 4.95 = 37.95 -> 38.00, and the customer
//   owes 38.00.
TEST_P(OrderOn, TheShopChargesWhatTheInvoiceMadeOfTheOrderCharges) {
  shop.s.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id, WebSitePrice, Visible_inWebPage) Values "
              "('P3', 'شراب', 'Syrup', 1, 3.3, 1)");
  // The unit row carries the same 3.3 as the item's web price, so the price is the same whichever
  // of the two rows it is read from.
  shop.s.exec("Insert Into Items_units (Item_id, Unit_id, Qty, Price) Values ('P3', 1, 1, 3.3)");
  shop.stock(1, "P3", "20");
  // "Round total cost to nearest integer", also for the pages that read the settings again.
  shop.s.exec("Insert Into Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) Values "
              "(163, 'UseTotalsAproxNearstInt', '1', 0, 0)");
  // The row above serves pages that read the settings table, this field the copy the session
  // already holds. Both must agree, or the pages would round differently.
  shop.setup().UseTotalsAproxNearstInt = true;
  shop.setup().ShowTaxInProductDetails = false;
  db::Connection& conn = shop.s.s.db.conn();
  const books::Baseline seeded = books::TakeBaseline(conn);
  const Currency oneBottle = *Currency::parse("3.8"), C495 = *Currency::parse("4.95");

  shop.t().run([&] { ShowItemWebDetails("P3"); });
  auto* item = shop.s.form<TItemWebEdit>();
  ASSERT_NE(item, nullptr);
  // 3.30 + 0.50 = 3.80, although whole-number rounding of totals is on; that rounding must not
  // turn a single price into 4.
  EXPECT_EQ(item->lblPrice->Caption.en, "Piece : " + oneBottle.toString() + "     SAR");
  // Ten clicks must end as one line of 10, as checked below. The tax is then worked out and
  // rounded once on 33.00; ten single bottles at 0.50 would give 5.00 in place of 4.95.
  for (int i = 0; i < 10; ++i) shop.t().click(*item, "btnCart");
  shop.t().closeForm(*item);
  ASSERT_EQ(cartLines(), 1u);
  ASSERT_EQ(shop.module().CartList->Cart[0].Qty, Currency::fromInt(10));

  shop.s.open<TCartForm>("CartListInvoice");
  auto* cart = shop.s.form<TCartForm>();
  ASSERT_NE(cart, nullptr);
  // The cart already shows the rounded total, 37.95 to 38, so the customer sees the final amount
  // before ordering.
  EXPECT_EQ(cart->lblMainNetCost->Caption.en, "Total :  38  SAR");
  shop.t().closeForm(*cart);

  EXPECT_EQ(order().size(), 1u) << "the order's notice, nothing booked short";
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->edGross->Text, "33");
  EXPECT_EQ(page->edTaxAmount->Text, "4.95");
  EXPECT_EQ(page->edNetCost->Text, "38");
  const auto booking = conn.query("Select Items_cost, TaxAmount, Net_cost From Trans_a Where Trans_type = 9");
  ASSERT_EQ(booking.size(), 1u);
  EXPECT_EQ(booking.rows[0][0].AsCurrency(), Currency::fromInt(33));
  // The column is read as a floating-point number; turning it into Currency first allows an exact
  // comparison.
  EXPECT_EQ(Currency::fromDouble(booking.rows[0][1].AsFloat()), C495);
  EXPECT_EQ(booking.rows[0][2].AsCurrency(), Currency::fromInt(38));
  const auto line = conn.query("Select Qty, Price, TaxPercent, TaxAmount From Trans_b Where Trans_type = 9");
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line.rows[0][0].AsCurrency(), Currency::fromInt(10));
  EXPECT_DOUBLE_EQ(line.rows[0][2].AsFloat(), 15);
  // The line keeps the unrounded tax of one bottle, 4.95 / 10. Stored as 0.50 it would bring the
  // invoice to 5.00 of tax.
  EXPECT_NEAR(line.rows[0][3].AsFloat(), 0.495, 1e-9);

  // Staff make the booking an invoice: it charges what the order said.
  shop.staff();
  // StockAdm goes on owning this ledger. The deleter that does nothing lets the module share the
  // same object without a second owner destroying it, so StockAdm must outlive this pointer.
  shop.module().CashAdm = std::shared_ptr<TCashLedger>(shop.module().StockAdm->CashAdm.get(), [](TCashLedger*) {});
  int invoice = 0;
  // Gives the new invoice's number, which the query below looks up. Anything not above 0 means
  // that no invoice was made, and the last message shown is then printed as the reason.
  shop.t().run([&] { invoice = sales::ConvertBookingToInvoice(1, 1, 0, {"repeated", "posted", "deleted"}); });
  ASSERT_GT(invoice, 0) << (shop.t().messages().empty() ? std::string() : shop.t().messages().back());
  // Type 7 is the sale made from the booking, which was stored as type 9. The two are numbered
  // apart, hence the lookup by the returned number.
  const auto sale = conn.query("Select Items_cost, TaxAmount, Net_cost From Trans_a Where Trans_type = 7 And Trans_ID = ?",
                               {invoice});
  ASSERT_EQ(sale.size(), 1u);
  EXPECT_EQ(sale.rows[0][0].AsCurrency(), Currency::fromInt(33));
  EXPECT_EQ(Currency::fromDouble(sale.rows[0][1].AsFloat()), C495);
  EXPECT_EQ(sale.rows[0][2].AsCurrency(), Currency::fromInt(38));
  // The sum runs over all of the customer's ledger rows, so it also shows that he is charged once,
  // by the invoice, and not a second time for the booking.
  EXPECT_EQ(shop.s.scalar("Select Sum(Trans_debits) From Cust_ledger Where Cust_id = 7").AsCurrency(), Currency::fromInt(38));
  ExpectBooksBalance(conn, &seeded);
}

// A kit is its parts on the shop. F, a first-aid kit of 2 rolls P1 and 1 antiseptic D kept in
// batches (8102 expiring 2027-11-30 holds 1, 8101 expiring 2028-01-31 holds 5), sold at 30
// with 15 % VAT. With "only items in stock" the start page lists it once its rolls make a
// kit (1 roll: none; 7 rolls: 3 kits). Its cart line starts at 1 kit and offers the 3; 2
// kits ordered are one booking line of F, batch 0, reserving 4 rolls, the antiseptic of 8102
// (sooner to expire) and 1 of 8101: goods 60, VAT 9, net 69. The customer's cancel on the
// order list gives every part back.
TEST_P(OrderOn, AKitIsListedCartedBookedAndCancelledAsItsParts) {
  shop.s.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id, WebSitePrice, Visible_inWebPage, Is_asm) Values "
              "('D', 'مطهر', 'Antiseptic', 1, 6, 0, 0), ('F', 'حقيبة إسعافات', 'First aid kit', 1, 30, 1, 1)");
  shop.s.exec("Insert Into Items_units (Item_id, Unit_id, Qty, Price) Values ('D', 1, 1, 6), ('F', 1, 1, 30)");
  // One kit takes 2 P1 and 1 D. The number of kits is set by the scarcest part: with 7 rolls and 6
  // antiseptics it is the smaller of 3 and 6, so 3, with one roll left over.
  shop.s.exec("Insert Into Items_asm (Item_id, Asm_id, Qty) Values ('F', 'P1', 2), ('F', 'D', 1)");
  // The batch with the higher number expires first, so taking the lowest batch number first would
  // fail here: the sooner expiry has to decide.
  shop.s.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) Values "
              "(1, 'D', 8102, 20271130, 1, 0), (1, 'D', 8101, 20280131, 5, 0)");
  shop.stock(1, "P1", "1");
  shop.s.exec("Insert Into Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) Values "
              "(258, 'ShowonlyItemshasStock', '1', 0, 0)");
  shop.setup().ShowonlyItemshasStock = true;
  // Opens the start page afresh on each call, so the list follows the stock as it is now. If the
  // page does not open, the text returned makes the comparison fail with a readable reason.
  const auto listed = [&] {
    shop.t().run([] { ShowShopStart(); });
    auto* f = shop.s.form<TShopStart>();
    return f ? f->ItemIds : std::vector<std::string>{"no start page"};
  };
  EXPECT_EQ(listed(), std::vector<std::string>{"P1"}) << "1 roll makes no kit";
  shop.s.exec("Update Items_stock Set Qty_in = 7 Where Item_id = 'P1'");
  // D has stock as well but is not marked visible on the web, so it can be part of a kit without
  // being listed itself.
  EXPECT_EQ(listed(), (std::vector<std::string>{"F", "P1"}));
  db::Connection& conn = shop.s.s.db.conn();
  const books::Baseline seeded = books::TakeBaseline(conn);
  // Writes the whole stock table as one text, each row as item, batch and in/out/booked, in a
  // fixed order. Comparing two such texts shows any change in any row.
  const auto stockRows = [&] {
    std::string out;
    for (const auto& r : conn.query("Select Item_id, Batch_id, Qty_in, Qty_out, Qty_book From Items_stock "
                                    "Order By Item_id, Batch_id").rows)
      out += r[0].AsString() + " " + r[1].AsString() + " " + r[2].AsCurrency().toString() + "/" +
             r[3].AsCurrency().toString() + "/" + r[4].AsCurrency().toString() + " | ";
    return out;
  };
  const std::string start = stockRows();

  add("F", 1);
  ASSERT_EQ(cartLines(), 1u);
  // CurrentQty is how many kits could be sold, 3, and not a stock figure of F, which has no stock
  // rows of its own.
  EXPECT_EQ(shop.module().CartList->Cart[0].CurrentQty, Currency::fromInt(3));
  EXPECT_EQ(shop.module().CartList->Cart[0].Qty, Currency::fromInt(1));
  shop.s.open<TCartForm>("CartListInvoice");
  auto* cart = shop.s.form<TCartForm>();
  ASSERT_NE(cart, nullptr);
  const auto& offered = shop.t().comp<ui::ComboBox>(*cart, MakeComponentName("1|F|CombQtyType")).Items;
  // Four choices, 0, 1, 2 and 3, so the customer cannot pick more kits than the parts allow.
  ASSERT_EQ(offered.size(), 4u) << "0 to the 3 kits the parts make";
  EXPECT_EQ(offered.back().text, "3");
  shop.t().change(*cart, MakeComponentName("1|F|CombQtyType"), "2");
  shop.t().closeForm(*cart);

  EXPECT_EQ(order().size(), 1u) << "the order's notice, nothing booked short";
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->edInvoiceNo->Text, "1");
  EXPECT_EQ(page->edGross->Text, "60");
  EXPECT_EQ(page->edTaxAmount->Text, "9");
  EXPECT_EQ(page->edNetCost->Text, "69");
  const auto line = conn.query("Select Item_id, Batch_id, Exp_date, Qty, Qty_out From Trans_b Where Trans_type = 9");
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line.rows[0][0].AsString(), "F");
  // The kit's line has no batch or expiry of its own, because its parts come from several batches.
  // Those are kept in Trans_kit_parts.
  EXPECT_EQ(line.rows[0][1].AsInteger(), 0);
  EXPECT_EQ(line.rows[0][2].AsInteger(), 0);
  EXPECT_EQ(line.rows[0][3].AsCurrency(), Currency::fromInt(2));
  EXPECT_EQ(line.rows[0][4].AsCurrency(), Currency::fromInt(2));
  // Two kits need 4 rolls and 2 antiseptics. Batch 8102 has just 1, so the second comes from 8101.
  // Only the booked figure, the last of the three, has moved.
  EXPECT_EQ(stockRows(), "D 8101 5/1/1 | D 8102 1/1/1 | P1 1 7/4/4 | ");
  // Three rows for one line: the rolls, and one for each of the two antiseptic batches.
  EXPECT_EQ(count("Select Count(*) From Trans_kit_parts Where Trans_type = 9 And Trans_id = 1 And Row_id = 1"), 3);
  ExpectBooksBalance(conn, &seeded);

  // Clears the order's notice, so that the check after the cancel sees only messages that the
  // cancel itself brought up.
  shop.s.takeMessages();
  auto* orders = shop.s.open<TOrderListsEdit>("OrderListsEditC");
  ASSERT_NE(orders, nullptr);
  shop.t().click(*orders, "btnDelete");
  ASSERT_TRUE(shop.s.answer(ui::mrYes));
  EXPECT_TRUE(shop.s.takeMessages().empty());
  // Every row must be back exactly as before the order, so both antiseptic batches get their own
  // unit back and not one of them both.
  EXPECT_EQ(stockRows(), start);
  EXPECT_EQ(count("Select Count(*) From Trans_kit_parts"), 0);
  ExpectBooksBalance(conn, &seeded);
}

INSTANTIATE_TEST_SUITE_P(Engines, OrderOn,
                         ::testing::Values(settingstest::Engine::Sqlite, settingstest::Engine::Postgres),
                         masterstest::EngineName);

// Adds a working mail setup to the order fixture: a local server on a port of its own, matching
// login details, and one P1 of 5 already in the cart. A test can press the order button at once.
class OrderMailTest : public Order {
 protected:
  void SetUp() override {
    Order::SetUp();
    TAppSetupDataRec& d = shop.setup();
    d.AllowMailSender = true;
    d.MailHost = "127.0.0.1";
    // The port is asked of the running server. The server is a member, so it exists before SetUp
    // is called.
    d.MailPort = server.port();
    d.MailSenderAdress = "shop@example.test";
    d.MailSenderPassword = "Mail-Pass-9";
    d.MailCC = "copy@example.test";
    d.MailBCC = "hidden@example.test";
    shop.stock(1, "P1", "5");
    add("P1", 1);
  }
  mailtest::FakeSmtpServer server{"Mail-Pass-9"};
};

TEST_F(OrderMailTest, TheCustomerGetsTheOrderNotice) {
  order();
  const auto got = server.messages();
  ASSERT_EQ(got.size(), 1u);
  // The copy and hidden-copy addresses are recipients like the customer, so one order is one
  // message to three addresses.
  EXPECT_EQ(got[0].recipients,
            (std::vector<std::string>{"nour@example.test", "copy@example.test", "hidden@example.test"}));
  EXPECT_NE(got[0].data.find("Subject: Purchase Order\r\n"), std::string::npos);
  EXPECT_NE(got[0].data.find("Dear :\r\nThanks for choosing our website\r\nPurchase order released no :1\r\n"
                             "Panadol: 1 Piece\r\nThanks"),
            std::string::npos)
      << got[0].data;
  // The mail password must not turn up in anything the session sent out.
  for (const std::string& m : shop.t().sent()) EXPECT_EQ(m.find("Mail-Pass-9"), std::string::npos);
}

TEST_F(OrderMailTest, NoMailWithoutAnAddressOrWithMailOff) {
  // An address of blanks alone counts as no address. The order itself must still go through.
  shop.s.exec("Update Customers Set EMail = '  ' Where Cust_id = 7");
  order();
  EXPECT_TRUE(server.messages().empty());
  // The address is put back first, so that in the second half the switch alone can be what holds
  // the mail back.
  shop.s.exec("Update Customers Set EMail = 'nour@example.test' Where Cust_id = 7");
  shop.setup().AllowMailSender = false;
  // The first order emptied the cart, so it needs a new line before the second.
  add("P1", 1);
  order();
  EXPECT_TRUE(server.messages().empty());
  EXPECT_EQ(count("Select Count(*) From Trans_a"), 2) << "both orders stand";
}

TEST_F(OrderMailTest, AnOrderWhoseItemsAreAllGoneBooksAndMailsNothingAndKeepsTheCart) {
  add("P2", 1);
  // P2 has no stock and comes in with quantity 0; setting it to 1 by hand makes it something the
  // customer really wants, so it must be named as gone too.
  shop.t().run([&] { shop.module().CartList->Cart[1].Qty = Currency::fromInt(1); });
  // The last units went to someone else first.
  shop.s.exec("Update Items_stock Set Qty_out = Qty_in");
  const books::Baseline seeded = books::TakeBaseline(shop.s.s.db.conn());
  // With nothing left to offer there is no question to answer, only this message. It names both
  // items in cart order.
  const auto shown = order();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0],
            "Nothing of your order is in stock any more, so no order was placed. These items are no longer "
            "available:\r\nPanadol\r\nVitamin");
  EXPECT_EQ(count("Select Count(*) From Trans_a"), 0);
  EXPECT_EQ(count("Select Count(*) From Trans_A_Action_Log"), 0);
  EXPECT_EQ(cartLines(), 2u);
  EXPECT_EQ(page->edInvoiceNo->Text, "");
  EXPECT_TRUE(server.messages().empty());
  ExpectBooksBalance(shop.s.s.db.conn(), &seeded);
}

TEST_F(OrderMailTest, ThePartOrderedIsWhatTheMailLists) {
  add("P2", 1);
  // Stocked only after P2 went into the cart. The line is then set to 3 against 1 in stock, so the
  // order is short on P2 while P1 is complete.
  shop.stock(1, "P2", "1");
  shop.t().run([&] { shop.module().CartList->Cart[1].Qty = Currency::fromInt(3); });
  order();
  ASSERT_TRUE(shop.s.answer(ui::mrYes));
  const auto got = server.messages();
  ASSERT_EQ(got.size(), 1u);
  // Vitamin appears with the 1 piece booked and not the 3 asked for, and no mail goes out before
  // the Yes.
  EXPECT_NE(got[0].data.find("Purchase order released no :1\r\nPanadol: 1 Piece\r\nVitamin: 1 Piece\r\nThanks"),
            std::string::npos)
      << got[0].data;
}

// Mail comes second to the order: when the server turns the login down, the booking stays and the
// customer sees the same thanks as ever.
TEST_F(OrderMailTest, ARefusingServerLeavesTheOrderAndItsMessage) {
  shop.setup().MailSenderPassword = "wrong";
  EXPECT_EQ(order(), std::vector<std::string>{"Thank you for your order."});
  EXPECT_TRUE(server.messages().empty());
  EXPECT_EQ(page->edInvoiceNo->Text, "1");
  EXPECT_EQ(count("Select Count(*) From Trans_a Where DeliveryStatus_id = 3"), 1);
}

// An address of this machine that is not loopback, as another host would reach it; "" when
// it has none.
std::string OutsideAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::string found;
  for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
    // An interface can be listed without an address, so the pointer is tested before its family is
    // read. The family check also makes the cast to sockaddr_in below valid.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
    if (std::string(text).rfind("127.", 0) != 0) found = text;
  }
  // The list is released only after the loop; `found` is a copy of the text and stays valid.
  freeifaddrs(list);
  return found;
}

TEST(OrderMailLogin, APasswordIsNeverSentInClearToAServerBeyondThisMachine) {
  const std::string outside = OutsideAddress();
  if (outside.empty()) GTEST_SKIP() << "no address beyond loopback";
  // The server offers no STARTTLS.
  mailtest::FakeSmtpServer server("Mail-Pass-9", true);
  struct Case {
    std::string host, password;
    bool sent;
  };
  // The same server is reached by different names, so the outcome depends only on the host as
  // written and on whether there is a password to send.
  const Case cases[] = {
      {outside, "Mail-Pass-9", false},  // a login over the network: refused before it
      {outside, "", true},              // no login: nothing secret goes
      {"127.0.0.1", "Mail-Pass-9", true},
      {"localhost", "Mail-Pass-9", true},
  };
  for (const Case& c : cases) {
    sys::TMailMessage m;
    m.host = c.host;
    m.port = server.port();
    m.from = "shop@example.test";
    m.password = c.password;
    m.to = "nour@example.test";
    m.subject = "Purchase Order";
    m.body = "x";
    m.timeoutSeconds = 10;
    // The server keeps its messages from one case to the next, so each case is judged by the
    // increase.
    const size_t before = server.messages().size();
    const sys::TMailResult result = sys::SendMail(m);
    const std::string failed = result.detail;
    EXPECT_EQ(result.sent(), c.sent) << c.host << " " << failed;
    EXPECT_EQ(server.messages().size(), before + (c.sent ? 1 : 0)) << c.host;
    if (!c.sent) {
      // The reason matters as well: a refused connection or a failed login would also send
      // nothing, but would not show that the missing encryption stopped it.
      EXPECT_EQ(result.failure, sys::MailFailure::NoTls) << failed;
    }
  }
  // Two entries for four cases: the first was stopped before the login, the second had no
  // password, and the two loopback names each logged in once.
  EXPECT_EQ(server.passwordsSeen(), (std::vector<std::string>{"Mail-Pass-9", "Mail-Pass-9"}))
      << "only the loopback servers heard the password";
}

TEST(OrderMailLogin, LoopbackHosts) {
  // Upper case, the whole 127 range and IPv6 with or without brackets all count as this machine.
  for (const char* h : {"localhost", "LOCALHOST", "127.0.0.1", "127.8.9.10", "::1", "[::1]"})
    EXPECT_TRUE(sys::IsLoopbackHost(h)) << h;
  // These look close but are not loopback: names that merely begin like one, a first number of
  // 1127, and a last number above 255. The host has to be read as a whole and not by its
  // beginning.
  for (const char* h : {"", "smtp.example.test", "192.0.2.2", "127.0.0.1.example.test", "1127.0.0.1", "localhost.evil",
                        "127.0.0.256"})
    EXPECT_FALSE(sys::IsLoopbackHost(h)) << h;
}

TEST(OrderMailArabic, SubjectAndBodyInArabic) {
  Shop shop(settingstest::Engine::Sqlite, true);
  std::string subject, body;
  // Both texts are built inside the session, whose language decides which wording comes out.
  shop.t().run([&] {
    subject = webshop::OrderMailSubject();
    body = webshop::OrderMailBody(57, {"بنادول: 2 حبة"});
  });
  EXPECT_EQ(subject, "طلب شراء");
  // The match is exact, including the blank before the second line break.
  EXPECT_EQ(body, "عزيزى :\r\nشكرا لاختياركم موقعنا \r\nتم اصدار فاتورة شراء رقم :57\r\nبنادول: 2 حبة\r\nوشكرا");
}

// Stands apart from the Order fixture because it builds a new shop for each item inside the test;
// the parameter chooses the engine.
class ConcurrentOrders : public masterstest::BothEngines {};

// Of 3 rolls P1, each customer orders 3: of P1 itself, or of F, a kit of one roll.
TEST_P(ConcurrentOrders, TwoCustomersTakingTheLastUnitsNeverMakeStockNegative) {
  for (const char* item : {"P1", "F"}) {
    SCOPED_TRACE(item);
    // A new shop for each item, so that the round for F starts with its own 3 rolls and not with
    // those already booked for P1.
    Shop shop(GetParam());
    if (!shop.available()) GTEST_SKIP();
    shop.items();
    shop.s.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id, WebSitePrice, Visible_inWebPage, Is_asm) "
                "Values ('F', 'حقيبة', 'Kit', 1, 10, 1, 1)");
    shop.s.exec("Insert Into Items_asm (Item_id, Asm_id, Qty) Values ('F', 'P1', 1)");
    shop.stock(1, "P1", "3");
    shop.customerRow(7, "Nour", "nour", true, true, true);
    shop.customerRow(8, "Sara", "sara", true, true, true);
    shop.customer(7, 1);
    const books::Baseline seeded = books::TakeBaseline(shop.s.s.db.conn());
    auto other = shop.s.anotherBrowser();
    // The second browser has a main module of its own. What the fixture set up for the first
    // customer is done here by hand: stock on this session's own connection, settings, and
    // customer 8 as the user.
    other->run([&] {
      TUniMainModule* m = UniMainModule();
      m->StockAdm = std::make_shared<TTStock>(*m->Conn);
      m->SetupData = std::make_shared<TAppSetupDataRec>();
      auto u = std::make_shared<TzSecUserInfo>();
      u->ISCustomer = true;
      u->User_ID = 8;
      u->Favourite_Store_id = 1;
      m->UserInfo = u;
    });
    // SessionCartList() gives the cart of whichever session is running, so the same function fills
    // both carts. It holds 3 pieces at 10 with no tax set, which makes a full order worth 30.
    auto cartOf3 = [item] {
      TCart line;
      line.Store_id = 1;
      line.Item_id = item;
      line.Unit_id = line.MainUnit_id = 1;
      line.Unit_qty = Currency::fromInt(1);
      line.Qty = Currency::fromInt(3);
      line.Price = Currency::fromInt(10);
      SessionCartList()->Cart = {line};
    };
    shop.t().run(cartOf3);
    other->run(cartOf3);
    webshop::TPlacedOrder a, b;
    // The orders are placed directly, without the page, so no question can hold either of them up
    // and both threads reach the same stock at about the same time.
    std::thread second([&] { other->run([&] { b = webshop::PlaceWebOrder(); }); });
    shop.t().run([&] { a = webshop::PlaceWebOrder(); });
    // `b` is written by the other thread, so neither it nor the tables may be read before this
    // join.
    second.join();
    // 6 were asked for and 3 exist, so exactly 3 end up booked. For F the reservation sits on the
    // rolls, one for each kit.
    EXPECT_EQ(shop.s.scalar("Select Sum(Qty_book) From Items_stock").AsCurrency(), Currency::fromInt(3))
        << "never more reserved than held";
    EXPECT_EQ(shop.s.scalar("Select Sum(Qty) From Trans_b Where Trans_type = 9").AsCurrency(), Currency::fromInt(3));
    // Which customer gets the units is left open: only the sum is fixed, 3 at 10 = 30 over both
    // orders.
    EXPECT_EQ(a.netCost + b.netCost, Currency::fromInt(30));
    ExpectBooksBalance(shop.s.s.db.conn(), &seeded);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentOrders,
                         ::testing::Values(settingstest::Engine::Sqlite, settingstest::Engine::Postgres),
                         masterstest::EngineName);

}  // namespace
}  // namespace shoptest
