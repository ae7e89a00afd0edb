// The delivery board: no board without a current store; Find over state, dates, customers
// and book number (a number that is not one refused); the distance; the state buttons that
// may and may not act; two staff changing one booking at once.
#include <gtest/gtest.h>

#include <thread>

#include "ShopFixture.h"
#include "foundation/routines/Dates.h"
#include "frame/dialogs/DateBox.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "webshop/BookingStates.h"
#include "webshop/DeliveryBoard.h"

namespace shoptest {
namespace {

// Four bookings in two stores, the session standing in store 1. They differ in customer, origin,
// state and date, so that each criterion of Find picks out a different set. Tests open the board,
// press its buttons and read the list back through found().
class Board : public ::testing::Test {
 protected:
  void SetUp() override {
    shop.items();
    shop.customerRow(7, "Nour", "nour", true, true, true);
    shop.customerRow(8, "Sara", "sara", true, true, true);
    // Only Nour and store 1 are given coordinates; Sara stays without, which the distance test
    // relies on.
    shop.s.exec("Update Customers Set gps_Latitude = 26.39925, gps_Longitude = 49.98436 Where Cust_id = 7");
    shop.s.exec("Update Stores Set gps_Latitude = 24.774265, gps_Longitude = 46.738586 Where Store_id = 1");
    // Store 1: 10 (Nour, web, waiting), 11 (Sara, counter, sent), 12 (Nour, web, 2026-03-01);
    // store 2: 13.
    booking(1, 10, 20260101, 7, true, 3);
    booking(1, 11, 20260115, 8, false, 4);
    booking(1, 12, 20260301, 7, true, 3);
    booking(2, 13, 20260101, 7, true, 3);
    // The board opens only with a current store, and lists the bookings of that store.
    shop.module().CurStore_id = 1;
  }
  // Writes the booking's head row alone, with no lines and no reserved stock; the board's list and
  // state buttons need no more.
  void booking(int store, int id, int date, int cust, bool web, int state) {
    shop.s.exec("Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, ISWebSite, "
                "DeliveryStatus_id, Net_cost) Values (?, 9, ?, ?, ?, ?, ?, 50)",
                {store, id, date, cust, web ? 1 : 0, state});
  }
  TBookCustomersDeliveryList* open() {
    // Emptied first, so the messages a test reads afterwards come from the board. The result is
    // null when the board refuses to open.
    shop.s.takeMessages();
    return shop.s.open<TBookCustomersDeliveryList>("BookCustomersDeliveryList");
  }
  std::vector<int> found(TBookCustomersDeliveryList& f) {
    std::vector<int> ids;
    // Before the first Find there is no dataset, which counts as nothing found.
    if (!f.Bookings) return ids;
    for (const std::string& v : masterstest::Column(*f.Bookings, "Trans_ID")) ids.push_back(std::stoi(v));
    return ids;
  }
  Shop shop;
};

TEST_F(Board, NoCurrentStoreNoBoard) {
  shop.module().CurStore_id = 0;
  EXPECT_EQ(open(), nullptr);
  EXPECT_EQ(shop.t().lastDialog().text, "Please Select Branch");
}

TEST_F(Board, FindFiltersTheStoresBookings) {
  TBookCustomersDeliveryList* f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Bookings, nullptr) << "empty until Find";
  auto& t = shop.t();
  t.click(*f, "btnFind");
  EXPECT_EQ(found(*f), (std::vector<int>{10, 11, 12})) << "web and counter bookings of store 1";
  // The value is the entry's index: index 3 is the fourth entry, state 4, which only booking 11
  // has.
  t.change(*f, "cbState", "3");  // "4: sent"
  t.click(*f, "btnFind");
  EXPECT_EQ(found(*f), std::vector<int>{11});
  // Clear takes the state filter away, so the dates are tested alone; each criterion below starts
  // the same way.
  t.click(*f, "btnClear");
  t.setText(*f, "edFrom", "01-01-2026");
  t.setText(*f, "edTo", "31-01-2026");
  t.click(*f, "btnFind");
  // Booking 12 is dated 1 March, outside the range, and 13 belongs to store 2.
  EXPECT_EQ(found(*f), (std::vector<int>{10, 11}));
  // The same month typed in the Hijri calendar.
  std::string hijriFrom, hijriTo;
  t.run([&] {
    hijriFrom = IntDateToStr(ConvertIntDateCalendar(20260101));
    hijriTo = IntDateToStr(ConvertIntDateCalendar(20260131));
  });
  t.setText(*f, "edFrom", hijriFrom);
  t.setText(*f, "edTo", hijriTo);
  t.click(*f, "btnFind");
  // Both ways of writing the month must find the same two bookings.
  EXPECT_EQ(found(*f), (std::vector<int>{10, 11})) << hijriFrom << " " << hijriTo;
  t.click(*f, "btnClear");
  t.run([&] {
    // Both are set: the box turns the filter on and the numbers say whom to find. The box without
    // numbers is refused, as the test of refused criteria shows.
    f->CustomerNumbers = "8";
    f->chkCustomers->Checked = true;
  });
  t.click(*f, "btnFind");
  EXPECT_EQ(found(*f), std::vector<int>{11});
  t.click(*f, "btnClear");
  t.setText(*f, "edBookId", "12");
  t.click(*f, "btnFind");
  EXPECT_EQ(found(*f), std::vector<int>{12});
}

TEST_F(Board, RefusedCriteria) {
  TBookCustomersDeliveryList* f = open();
  ASSERT_NE(f, nullptr);
  auto& t = shop.t();
  struct Case {
    const char* what;
    std::function<void()> set;
    std::vector<std::string> messages;
  };
  std::string badDate;
  // The expected text comes from the function that words it, and the check after it makes sure
  // that this text does name the date.
  t.run([&] { badDate = BadDateBoxText("31-02-2026"); });
  EXPECT_NE(badDate.find("Incorrect date: \"31-02-2026\""), std::string::npos) << badDate;
  const Case cases[] = {
      {"book id 12a", [&] { t.setText(*f, "edBookId", "12a"); }, {"No numbers."}},
      {"customers checked, none picked", [&] { t.run([&] { f->chkCustomers->Checked = true; }); }, {"No numbers."}},
      // Refused as the box is left; Find waits while the box still holds the text.
      {"an impossible date",
       [&] {
         // Moving on to the second box is what makes the first one refuse its date, so this case
         // has two messages: one on leaving the box and one from Find.
         t.setText(*f, "edFrom", "31-02-2026");
         t.setText(*f, "edTo", "01-03-2026");
       },
       {badDate, "From still shows '31-02-2026', which was refused: type a value it takes, or press Escape to give up "
                 "the change."}},
  };
  for (const Case& c : cases) {
    // Each case starts from cleared criteria and an emptied message list, so it meets only its own
    // refusal.
    t.click(*f, "btnClear");
    shop.s.takeMessages();
    c.set();
    t.click(*f, "btnFind");
    // The whole list is compared, so an extra message fails the case as much as a missing one.
    EXPECT_EQ(shop.s.takeMessages(), c.messages) << c.what;
  }
}

TEST_F(Board, DistanceFromTheStore) {
  TBookCustomersDeliveryList* f = open();
  ASSERT_NE(f, nullptr);
  shop.t().click(*f, "btnFind");
  std::vector<std::string> km = masterstest::Column(*f->Bookings, "Distance");
  // Store 1 has three bookings, in the order 10, 11, 12; row 0 is Nour's and row 1 is Sara's.
  ASSERT_EQ(km.size(), 3u);
  // Riyadh to Dammam on a sphere of radius 6371 km, from the coordinates read to four
  // decimals (24.7743, 46.7386 and 26.3993, 49.9844), rounded to four decimals.
  EXPECT_EQ(km[0], "372.2861");
  EXPECT_EQ(km[1], "0") << "a customer without coordinates";
  // The current booking's boxes.
  EXPECT_EQ(shop.t().comp<ui::Edit>(*f, "curCustName").Text, "Nour");
  // After Find the first row is the current one, so the boxes show booking 10.
  EXPECT_EQ(shop.t().comp<ui::Edit>(*f, "curDistance").Text, "372.2861");
  EXPECT_EQ(shop.t().comp<ui::Edit>(*f, "curStateName").Text, "Waiting- Processing");
}

TEST_F(Board, StateButtons) {
  shop.s.exec("Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, ISWebSite, DeliveryStatus_id, "
              "Deleted) Values (1, 9, 20, 20260101, 7, 1, 3, 1)");
  // Adds bookings 21, 22 and 27, numbered 20 plus the state they are in.
  for (int state : {1, 2, 7}) booking(1, 20 + state, 20260101, 7, true, state);
  struct Case {
    int id;
    const char* button;
    bool acts;
  };
  // The two buttons that act both start from a booking in state 3, numbers 10 and 12. The others
  // start from state 1, 2, 4 or 7, or from a deleted booking, and must change nothing.
  const Case cases[] = {{10, "btnDelivered", true},  {11, "btnSend", false},    {21, "btnSend", false},
                        {22, "btnDone", false},       {27, "btnSentBack", false}, {20, "btnSend", false},
                        {12, "btnSend", true}};
  TBookCustomersDeliveryList* f = open();
  ASSERT_NE(f, nullptr);
  shop.t().click(*f, "btnFind");
  for (const Case& c : cases) {
    // The buttons act on the current row, so the list is moved to the booking first.
    shop.t().run([&] { f->Bookings->Locate("Trans_ID", db::Value(c.id)); });
    const int before = shop.s.count("Select DeliveryStatus_id From Trans_a Where Trans_ID = " + std::to_string(c.id));
    shop.s.takeMessages();
    shop.t().click(*f, c.button);
    const int after = shop.s.count("Select DeliveryStatus_id From Trans_a Where Trans_ID = " + std::to_string(c.id));
    const int rows = shop.s.count("Select Count(*) From Trans_A_Action_Log Where Trans_id = " + std::to_string(c.id));
    // Three signs must agree. A button that acts changes the state, adds one history row and says
    // nothing; one that does not leaves the state and the history alone and shows one message.
    EXPECT_EQ(after != before, c.acts) << c.id;
    EXPECT_EQ(rows, c.acts ? 1 : 0) << c.id;
    EXPECT_EQ(shop.s.takeMessages().size(), c.acts ? 0u : 1u) << c.id;
  }
  auto log = shop.s.s.db.conn().query(
      "Select BeforeSate_ID, NextSate_ID, User_ID, Row_id From Trans_A_Action_Log Where Trans_id = 10");
  ASSERT_EQ(log.rows.size(), 1u);
  // The history keeps both ends of the change, from state 3 to state 5, and who made it.
  EXPECT_EQ(log.rows[0][0].AsInteger(), 3);
  EXPECT_EQ(log.rows[0][1].AsInteger(), 5);
  EXPECT_EQ(log.rows[0][2].AsInteger(), 2) << "the staff user";
  bool located = false;
  // The loop left the list on another booking, so it goes back to 10 before the fields are read.
  shop.t().run([&] { located = f->Bookings->Locate("Trans_ID", db::Value(10)); });
  ASSERT_TRUE(located);
  // Find was not pressed again, so the new state and its name must have reached the row already in
  // the list.
  EXPECT_EQ(f->Bookings->FieldByName("DeliveryStatus_id").AsInteger(), 5) << "the list shows the new state";
  EXPECT_EQ(f->Bookings->FieldByName("DStateNAmeE").AsString(),
            shop.s.scalar("Select Name_e From LDeliveryState Where Item_id = 5").AsString());
}

// Two sessions move one booking out of the same state, on both engines. The shop is made inside
// the test, because the engine comes from its parameter, and an engine that is not available skips
// the test.
class ConcurrentStates : public masterstest::BothEngines {};

TEST_P(ConcurrentStates, TwoStaffChangingOneBookingFromOneStateMakeOneChange) {
  Shop shop(GetParam());
  if (!shop.available()) GTEST_SKIP();
  shop.items();
  auto other = shop.s.anotherBrowser();
  for (int round = 0; round < 20; ++round) {
    // Bookings 100 to 119, one per round, so each race starts from an untouched booking in state
    // 3.
    const int n = 100 + round;
    shop.s.exec("Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, ISWebSite, "
                "DeliveryStatus_id) Values (1, 9, ?, 20260101, 0, 1, 3)",
                {n});
    // Both sides state that they found the booking waiting. The one who comes second no longer
    // finds it so and is refused. The result is empty when the move was made and otherwise says
    // why not.
    auto move = [n](int next, int user) {
      webshop::TBookingMove m;
      m.store = 1;
      m.number = n;
      m.from = webshop::kWaiting;
      m.next = next;
      m.userId = user;
      return webshop::MoveBookingState(m);
    };
    std::string a, b;
    std::thread second([&] { other->run([&] { b = move(webshop::kSent, 3); }); });
    shop.t().run([&] { a = move(webshop::kDelivered, 2); });
    // b is written on the other thread and may be read only after the join.
    second.join();
    // Just one text may be empty: two empty ones would mean that both moves were made, none that
    // both were refused.
    ASSERT_NE(a.empty(), b.empty()) << a << " / " << b;
    const int now = shop.s.count("Select DeliveryStatus_id From Trans_a Where Trans_ID = ?", {n});
    // The stored state must be the winner's, so a refused move may not have overwritten it.
    EXPECT_EQ(now, a.empty() ? webshop::kDelivered : webshop::kSent);
    // The loser hears the state the winner set.
    EXPECT_NE((a.empty() ? b : a).find(a.empty() ? "Delivered" : "Sent"), std::string::npos) << a << b;
    auto log = shop.s.s.db.conn().query(
        "Select Row_id, BeforeSate_ID, NextSate_ID From Trans_A_Action_Log Where Trans_id = ?", {n});
    // One row in the history, from state 3 to the state now stored: the refused move leaves no
    // record.
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(log.rows[0][1].AsInteger(), 3);
    EXPECT_EQ(log.rows[0][2].AsInteger(), now);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentStates,
                         ::testing::Values(settingstest::Engine::Sqlite, settingstest::Engine::Postgres),
                         masterstest::EngineName);

}  // namespace
}  // namespace shoptest
