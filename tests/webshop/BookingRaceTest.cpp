// Races over web bookings between customers and staff, on both engines and round after
// round: a customer's cancel against "Booking to invoice", a cancel against "Send to
// Customer" on the board, the same cancel from two browsers, and two customers ordering the
// last unit. Each race has one winner; the loser changes nothing and is told what happened;
// the history records each change once; stock and ledgers stay whole.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "ShopFixture.h"
#include "engines/ledger/CashLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/session/CartData.h"
#include "foundation/session/UniMainModule.h"
#include "frame/dialogs/Cart.h"
#include "frame/security/Registries.h"
#include "platform/db/Dataset.h"
#include "platform/ui/testing/TestSession.h"
#include "sales/BookingPosting.h"
#include "support/ExpectBooksBalance.h"
#include "webshop/DeliveryBoard.h"
#include "webshop/OrderListsEdit.h"
#include "webshop/OrderPlacement.h"

namespace shoptest {
namespace {

// One round shows a single interleaving of the two threads, so each race is repeated, every round
// on a booking or a batch of its own.
constexpr int kRounds = 20;

// Looks for a part of a text, so a check holds whatever else the message says around it; an empty
// list gives false.
bool Has(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

// Texts of the message boxes a second browser showed since `from`.
std::vector<std::string> MessagesSince(ui::testing::TestSession& t, size_t from) {
  std::vector<std::string> out;
  const auto all = t.messages();
  // The list is read without being emptied, so the caller notes its size before the race and
  // earlier rounds' texts stay out.
  for (size_t i = from; i < all.size(); ++i) out.push_back(all[i]);
  return out;
}

// The customer's session in a browser of its own on the same database.
void BecomeCustomer(ui::testing::TestSession& t, int id) {
  t.run([&] {
    TUniMainModule* m = UniMainModule();
    // The stock engine is built on this session's own connection, so the two browsers meet in the
    // database and not in a shared object.
    m->StockAdm = std::make_shared<TTStock>(*m->Conn);
    auto u = std::make_shared<TzSecUserInfo>();
    u->ISCustomer = true;
    u->User_ID = id;
    u->Favourite_Store_id = 1;
    m->UserInfo = u;
  });
}

// Fills the cart of the session that runs it, so it must be called inside run(), and replaces
// whatever the cart held. The line does not pass the item page's stock limit: two carts can both
// hold the last unit, and placing the order has to find that out.
void CartOf(const std::string& item, int qty) {
  TCart line;
  line.Store_id = 1;
  line.Item_id = item;
  line.Name_a = line.Name_e = item == "P1" ? "Panadol" : "Vitamin";
  line.Unit_id = line.MainUnit_id = 1;
  line.Unit_qty = Currency::fromInt(1);
  line.Qty = Currency::fromInt(qty);
  line.Price = Currency::fromInt(10);
  SessionCartList()->Cart = {line};
}

// The shop every race starts from: 1000 pieces of P1 in store 1, customers 7 and 8, the first
// browser as customer 7 and a second one as staff of store 1. The engine is the test's parameter.
// Each test runs one side on a thread of its own and the other on the test's thread, then reads
// the outcome from the database once both are done.
class Races : public masterstest::BothEngines {
 protected:
  void SetUp() override {
    shop = std::make_unique<Shop>(GetParam());
    // The skip leaves SetUp here with staff still null; the test body does not run then.
    if (!shop->available()) GTEST_SKIP();
    shop->items();
    shop->stock(1, "P1", "1000");
    shop->customerRow(7, "Nour", "nour", true, true, true);
    shop->customerRow(8, "Sara", "sara", true, true, true);
    shop->customer(7, 1);
    staff = shop->s.anotherBrowser();
    staff->run([] {
      TUniMainModule* m = UniMainModule();
      m->StockAdm = std::make_shared<TTStock>(*m->Conn);
      // The session's ledger engine is the stock engine's own.
      m->CashAdm = std::shared_ptr<TCashLedger>(m->StockAdm->CashAdm.get(), [](TCashLedger*) {});
      m->CurStore_id = 1;
    });
    // Taken last, when all the seeding is done: stock present now needs no document, and any later
    // change does.
    seeded();
  }
  // The stock seeded without documents is held to what it was from here on.
  void seeded() { baseline = books::TakeBaseline(shop->s.s.db.conn()); }
  // Stock and money against their documents, and no reservation without its booking line.
  void expectBooksBalance() {
    ExpectBooksBalance(shop->s.s.db.conn(), &baseline);
    expectReservationsMatchBookings();
  }
  int count(const std::string& sql, const db::Params& p = {}) { return shop->s.count(sql, p); }
  Currency money(const std::string& sql, const db::Params& p = {}) { return shop->s.scalar(sql, p).AsCurrency(); }

  // The customer orders two units of P1: the booking's number.
  int order() {
    webshop::TPlacedOrder placed;
    shop->t().run([&] {
      // The order is made from the cart of the session, so the cart is filled in the same browser
      // just before.
      CartOf("P1", 2);
      placed = webshop::PlaceWebOrder();
    });
    EXPECT_TRUE(placed.kept);
    return placed.number;
  }
  // The customer's order list in browser t, on booking n, with Delete pressed: the question
  // waits for its answer.
  TOrderListsEdit* askCancel(ui::testing::TestSession& t, int n) {
    t.run([] { CallProc("OrderListsEditC"); });
    ui::Form* f = t.session().formOfType(typeid(TOrderListsEdit));
    EXPECT_NE(f, nullptr);
    if (!f) return nullptr;
    auto* list = static_cast<TOrderListsEdit*>(f);
    // Delete works on the current row, so the list is moved to booking n before the click.
    t.run([&] { list->Orders->Locate("Trans_ID", db::Value(n)); });
    t.click(*list, "btnDelete");
    // The question stays open when this returns. Opening the list and finding the row are then
    // over, and the race itself starts with the answer. Callers check for null, which means that
    // the list did not open.
    EXPECT_EQ(questions(t).size(), 1u);
    return list;
  }
  // Counts only dialogs still open that ask for a confirmation; a plain message box is no
  // question.
  static std::vector<ui::testing::DialogSeen> questions(ui::testing::TestSession& t) {
    std::vector<ui::testing::DialogSeen> open;
    for (const auto& d : t.openDialogs())
      if (d.kind == "confirm") open.push_back(d);
    return open;
  }
  // Answers the question opened last, and does nothing when none is open.
  void answerYes(ui::testing::TestSession& t) {
    const auto open = questions(t);
    if (!open.empty()) t.answer(open.back().id, ui::mrYes);
  }
  // Both marks are needed, state 1 and the deleted flag, so a cancel that wrote only one of them
  // does not count.
  bool cancelled(int n) {
    return count("Select Count(*) From Trans_a Where Trans_type = 9 And Trans_ID = ? And DeliveryStatus_id = 1 "
                 "And Deleted <> 0",
                 {n}) == 1;
  }
  // Every recorded step of the booking. A fresh order has one row, its creation, and each change
  // of state adds one.
  int history(int n) { return count("Select Count(*) From Trans_A_Action_Log Where Trans_id = ?", {n}); }
  // Only the steps that led to state 1, so a cancel recorded twice gives 2.
  int cancelsIn(int n) {
    return count("Select Count(*) From Trans_A_Action_Log Where Trans_id = ? And NextSate_ID = 1", {n});
  }
  // No booking line holds more or less than its batch keeps reserved.
  void expectReservationsMatchBookings() {
    // The reserved total against the lines of bookings neither deleted nor posted. With one open
    // booking of two units both sides are 2; once it is cancelled or converted both are 0.
    // Coalesce turns the null sum of no rows into 0.
    EXPECT_EQ(money("Select Coalesce(Sum(Qty_book), 0) From Items_stock"),
              money("Select Coalesce(Sum(b.Qty_out), 0) From Trans_b b Join Trans_a a On a.Store_id = b.Store_id "
                    "And a.Trans_type = b.Trans_type And a.Trans_ID = b.Trans_id Where b.Trans_type = 9 And "
                    "b.Deleted = 0 And a.Posted = 0"));
    // Qty_out of a batch includes what is reserved, so taking Qty_book away leaves what was
    // invoiced. An open booking of two gives 2 - 2 = 0 and no invoice line; after its conversion 2
    // - 0 = 2 matches the invoice's line of two.
    EXPECT_EQ(money("Select Coalesce(Sum(Qty_out - Qty_book), 0) From Items_stock"),
              money("Select Coalesce(Sum(Qty_out), 0) From Trans_b Where Trans_type = 7 And Deleted = 0"));
  }

  std::unique_ptr<Shop> shop;
  std::unique_ptr<ui::testing::TestSession> staff;
  books::Baseline baseline;
};

// The customer confirms a cancel while staff turn the same booking into an invoice. Whichever
// commits first decides the booking, and the checks then follow that winner: its change is in the
// tables, and the loser has its message.
TEST_P(Races, ACancelAndBookingToInvoiceHaveOneWinner) {
  int wonByCancel = 0, wonByConversion = 0;
  for (int round = 0; round < kRounds; ++round) {
    const int n = order();
    TOrderListsEdit* list = askCancel(shop->t(), n);
    ASSERT_NE(list, nullptr);
    // Empties the customer's messages, so what is read after the race was shown during it.
    shop->s.takeMessages();
    const size_t staffSeen = staff->messages().size();
    int invoice = 0;
    std::thread convert([&] {
      staff->run([&] {
        // The number 1000 + round differs in every round, 1000 to 1019, so no conversion is turned
        // down for repeating an earlier round's.
        invoice = sales::ConvertBookingToInvoice(1, n, 1000 + round,
                                                 {"Repeated book id", "Converted already.", "Deleted."});
      });
    });
    // Every other round the customer answers a moment later, so either side gets to go first.
    if (round % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(round % 4 == 1 ? 2 : 20));
    // Rounds 0, 2 and 4 answer at once, rounds 1, 5 and 9 after 2 ms, rounds 3, 7 and 11 after 20
    // ms.
    answerYes(shop->t());
    // The other thread writes invoice and the staff's messages; only after the join may they be
    // read without a lock.
    convert.join();
    const auto customerSaw = shop->s.takeMessages();
    const auto staffSaw = MessagesSince(*staff, staffSeen);
    const bool posted =
        count("Select Count(*) From Trans_a Where Trans_type = 9 And Trans_ID = ? And Posted <> 0", {n}) == 1;
    // Two bools that must differ: this fails when both sides went through and also when neither
    // did.
    ASSERT_NE(cancelled(n), posted) << "round " << round << ": exactly one of them";
    // The invoice carries the booking's number in Serial_id, which is how a second invoice for one
    // booking would show.
    EXPECT_EQ(count("Select Count(*) From Trans_a Where Trans_type = 7 And Serial_id = ?", {n}), posted ? 1 : 0);
    EXPECT_EQ(invoice > 0, posted);
    // A conversion adds no row to the history, so only the creation is there; a cancel adds its
    // own, which makes 2.
    EXPECT_EQ(history(n), posted ? 1 : 2) << "round " << round;
    if (posted) {
      ++wonByConversion;
      EXPECT_TRUE(Has(customerSaw, "converted to a sales invoice")) << testing::PrintToString(customerSaw);
    } else {
      ++wonByCancel;
      EXPECT_TRUE(Has(staffSaw, "The customer has cancelled this order")) << testing::PrintToString(staffSaw);
      EXPECT_TRUE(customerSaw.empty()) << testing::PrintToString(customerSaw);
    }
    expectBooksBalance();
    // Closed so that the next round's askCancel finds the list it opens and not this one.
    shop->t().closeForm(*list);
  }
  // Who wins depends on timing, so the tallies are reported and not checked; a run where one side
  // wins all 20 rounds still passes.
  RecordProperty("won by the cancel", wonByCancel);
  RecordProperty("won by the conversion", wonByConversion);
  std::cout << "cancel won " << wonByCancel << ", conversion won " << wonByConversion << " of " << kRounds << "\n";
}

// Same shape as the race against the conversion, but the staff's side is a click on the board, and
// both sides change the state of the booking. Neither side is delayed here.
TEST_P(Races, ACancelAndSendToCustomerHaveOneWinner) {
  staff->run([] { CallProc("BookCustomersDeliveryList"); });
  auto* board = static_cast<TBookCustomersDeliveryList*>(staff->session().formOfType(typeid(TBookCustomersDeliveryList)));
  ASSERT_NE(board, nullptr);
  for (int round = 0; round < kRounds; ++round) {
    const int n = order();
    // The board stays open through all rounds, so Find must run again to bring in the booking just
    // ordered.
    staff->click(*board, "btnFind");
    bool located = false;
    // The send button acts on the current row, so the board has to stand on booking n before the
    // threads start.
    staff->run([&] { located = board->Bookings->Locate("Trans_ID", db::Value(n)); });
    ASSERT_TRUE(located);
    TOrderListsEdit* list = askCancel(shop->t(), n);
    ASSERT_NE(list, nullptr);
    shop->s.takeMessages();
    const size_t staffSeen = staff->messages().size();
    std::thread send([&] { staff->click(*board, "btnSend"); });
    answerYes(shop->t());
    send.join();
    const auto customerSaw = shop->s.takeMessages();
    const auto staffSaw = MessagesSince(*staff, staffSeen);
    // A booking counts as sent only in state 4 and not deleted; a cancel written over a send would
    // fail this.
    const bool sent = count("Select Count(*) From Trans_a Where Trans_type = 9 And Trans_ID = ? And "
                            "DeliveryStatus_id = 4 And Deleted = 0",
                            {n}) == 1;
    ASSERT_NE(cancelled(n), sent) << "round " << round << ": exactly one of them";
    EXPECT_EQ(history(n), 2) << "round " << round << ": the order's creation and one change";
    // order() makes a booking with a single line: it stays when the booking is sent and must be
    // gone or marked deleted after a cancel.
    EXPECT_EQ(count("Select Count(*) From Trans_b Where Trans_type = 9 And Trans_id = ? And Deleted = 0", {n}),
              sent ? 1 : 0);
    if (sent) {
      EXPECT_TRUE(Has(customerSaw, "changed to \"Sent\"")) << testing::PrintToString(customerSaw);
    } else {
      EXPECT_TRUE(Has(staffSaw, "The customer has cancelled this order")) << testing::PrintToString(staffSaw);
    }
    expectBooksBalance();
    shop->t().closeForm(*list);
  }
}

// Both browsers belong to customer 7 and have the same question open, so both answers ask for the
// same change. The booking ends cancelled whoever comes first; what is tested is that the second
// answer adds nothing.
TEST_P(Races, OneCancelFromTwoBrowsersIsRecordedOnce) {
  auto second = shop->s.anotherBrowser();
  BecomeCustomer(*second, 7);
  for (int round = 0; round < kRounds; ++round) {
    const int n = order();
    TOrderListsEdit* a = askCancel(shop->t(), n);
    TOrderListsEdit* b = askCancel(*second, n);
    ASSERT_TRUE(a && b);
    // From here on each side's new messages can be told apart: the first browser's are emptied,
    // the second's are counted.
    shop->s.takeMessages();
    const size_t secondSeen = second->messages().size();
    std::thread other([&] { answerYes(*second); });
    answerYes(shop->t());
    other.join();
    const auto firstSaw = shop->s.takeMessages();
    const auto secondSaw = MessagesSince(*second, secondSeen);
    EXPECT_TRUE(cancelled(n));
    // The second cancel must find the state already changed; recording it again would give 2 here
    // and 3 in the whole history.
    EXPECT_EQ(cancelsIn(n), 1) << "round " << round;
    EXPECT_EQ(history(n), 2);
    // The one who came second is told the order is cancelled already.
    EXPECT_EQ(firstSaw.size() + secondSaw.size(), 1u)
        << testing::PrintToString(firstSaw) << testing::PrintToString(secondSaw);
    EXPECT_TRUE(Has(firstSaw, "The customer has cancelled this order") ||
                Has(secondSaw, "The customer has cancelled this order"));
    expectBooksBalance();
    // Every booking this test makes is cancelled by the end of its round, so nothing may stay
    // reserved; a reservation released twice would show as a negative sum.
    EXPECT_EQ(money("Select Sum(Qty_book) From Items_stock"), Currency{});
    shop->t().closeForm(*a);
    second->closeForm(*b);
  }
}

// Each round adds one unit of P2 and lets customers 7 and 8 order it at the same moment. One order
// takes the unit, and the other must leave no trace in the tables and keep its cart for another
// try.
TEST_P(Races, TwoCustomersOrderingTheLastUnitMakeOneBookingAndTheOtherKeepsTheCart) {
  auto sara = shop->s.anotherBrowser();
  BecomeCustomer(*sara, 8);
  for (int round = 0; round < kRounds; ++round) {
    // One unit of P2 in a batch of its own.
    shop->stock(1, "P2", "1", 100 + round);
    // The new batch has no document behind it, so the baseline is taken again; against the old one
    // its unit would look like a disagreement.
    seeded();
    const int before = count("Select Count(*) From Trans_a Where Trans_type = 9");
    // Both carts are filled before the threads start, so each customer already holds the last unit
    // when ordering.
    shop->t().run([] { CartOf("P2", 1); });
    sara->run([] { CartOf("P2", 1); });
    shop->s.takeMessages();
    const size_t saraSeen = sara->messages().size();
    webshop::TPlacedOrder a, b;
    std::thread other([&] { sara->run([&] { b = webshop::PlaceWebOrder(); }); });
    shop->t().run([&] { a = webshop::PlaceWebOrder(); });
    other.join();
    const auto nourSaw = shop->s.takeMessages();
    const auto saraSaw = MessagesSince(*sara, saraSeen);
    // The orders must end differently: two kept would sell one unit twice, none kept would refuse
    // stock that is there.
    ASSERT_NE(a.kept, b.kept) << "round " << round;
    EXPECT_EQ(count("Select Count(*) From Trans_a Where Trans_type = 9"), before + 1);
    // An order that failed halfway could leave a booking row without lines; this looks for one in
    // all rounds so far.
    EXPECT_EQ(count("Select Count(*) From Trans_a a Where Trans_type = 9 And Not Exists (Select 1 From Trans_b b "
                    "Where b.Store_id = a.Store_id And b.Trans_type = 9 And b.Trans_id = a.Trans_ID)"),
              0)
        << "no booking without lines";
    const auto& loserSaw = a.kept ? saraSaw : nourSaw;
    // "Vitamin" is the name CartOf gives to P2, so the message must name the article and not its
    // code.
    EXPECT_TRUE(Has(loserSaw, "no longer available:\r\nVitamin")) << testing::PrintToString(loserSaw);
    size_t nourCart = 0, saraCart = 0;
    shop->t().run([&] { nourCart = SessionCartList()->Cart.size(); });
    sara->run([&] { saraCart = SessionCartList()->Cart.size(); });
    // The winner's cart is emptied by the order, while the loser's still has its one line.
    EXPECT_EQ(a.kept ? nourCart : saraCart, 0u);
    EXPECT_EQ(a.kept ? saraCart : nourCart, 1u) << "the loser keeps the cart";
    expectBooksBalance();
  }
  // After 20 rounds 20 units came in and 20 went out, so nothing is left over and nothing was sold
  // twice.
  EXPECT_EQ(money("Select Sum(Qty_in - Qty_out) From Items_stock Where Item_id = 'P2'"), Currency{});
}

// Runs every race once per engine; EngineName gives each run its readable name.
INSTANTIATE_TEST_SUITE_P(Engines, Races,
                         ::testing::Values(settingstest::Engine::Sqlite, settingstest::Engine::Postgres),
                         masterstest::EngineName);

}  // namespace
}  // namespace shoptest
