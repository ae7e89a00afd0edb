// The customer's order list: only the customer's own web bookings, the banner on cancelled
// and deleted ones, cancelling a waiting booking (state, history row, stock release at
// once) and a refused stock cancel that changes nothing; the list is read-only and staff
// get nothing from it.
#include <gtest/gtest.h>

#include "ShopFixture.h"
#include "foundation/session/CartData.h"
#include "frame/dialogs/Cart.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "webshop/OrderListsEdit.h"
#include "webshop/OrderPlacement.h"

namespace shoptest {
namespace {

class OrderList : public ::testing::Test {
 protected:
  void SetUp() override {
    shop.items();
    shop.customerRow(7, "Nour", "nour", true, true, true);
    shop.customerRow(8, "Sara", "sara", true, true, true);
    shop.stock(1, "P1", "10");
    // Bookings 1 to 11 of others and of the counter, then the customer's own 12.
    for (int n = 1; n <= 11; ++n)
      shop.s.exec("Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, ISWebSite, "
                  "DeliveryStatus_id) Values (1, 9, ?, 20260101, ?, ?, 3)",
                  {n, n == 11 ? 7 : 8, n == 11 ? 0 : 1});
    shop.customer(7, 1);
    placeOrder(2);  // booking 12
  }
  void placeOrder(int qty) {
    shop.t().run([&] {
      TCart line;
      line.Store_id = 1;
      line.Item_id = "P1";
      line.Unit_id = line.MainUnit_id = 1;
      line.Unit_qty = Currency::fromInt(1);
      line.Qty = Currency::fromInt(qty);
      line.Price = Currency::fromInt(10);
      SessionCartList()->Cart = {line};
      webshop::PlaceWebOrder();
    });
  }
  TOrderListsEdit* open() {
    shop.s.takeMessages();
    return shop.s.open<TOrderListsEdit>("OrderListsEditC");
  }
  // Cancels the current booking, answering the question with Yes.
  std::vector<std::string> cancel(TOrderListsEdit& f) {
    shop.t().click(f, "btnDelete");
    const auto asked = shop.t().openDialogs();
    EXPECT_EQ(asked.size(), 1u);
    if (asked.size() != 1) return {};
    EXPECT_EQ(asked[0].text, "Attempt to delete transaction number (12).");
    shop.s.answer(ui::mrYes);
    return shop.s.takeMessages();
  }
  Currency booked() { return shop.s.scalar("Select Sum(Qty_book) From Items_stock").AsCurrency(); }
  Shop shop;
};

TEST_F(OrderList, OnlyTheCustomersOwnWebBookings) {
  TOrderListsEdit* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Orders->RecordCount(), 1);
  EXPECT_EQ(f->Orders->FieldByName("Trans_ID").AsInteger(), 12);
  EXPECT_TRUE(f->btnDelete->Enabled);
  EXPECT_FALSE(f->lblDeleted->Visible);
}

TEST_F(OrderList, CancellingWritesTheStateItsHistoryAndReleasesTheStock) {
  EXPECT_EQ(booked(), Currency::fromInt(2));
  TOrderListsEdit* f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(cancel(*f).empty());
  auto log = shop.s.s.db.conn().query(
      "Select Row_id, BeforeSate_ID, NextSate_ID, User_ID From Trans_A_Action_Log Where Trans_id = 12 Order By Row_id");
  ASSERT_EQ(log.rows.size(), 2u);
  EXPECT_EQ(log.rows[1][0].AsInteger(), 2);
  EXPECT_EQ(log.rows[1][1].AsInteger(), 3);
  EXPECT_EQ(log.rows[1][2].AsInteger(), 1);
  EXPECT_EQ(log.rows[1][3].AsInteger(), 0);
  EXPECT_EQ(shop.s.count("Select DeliveryStatus_id From Trans_a Where Trans_ID = 12"), 1);
  EXPECT_EQ(shop.s.count("Select Deleted From Trans_a Where Trans_ID = 12"), 1);
  EXPECT_EQ(shop.s.count("Select Count(*) From Trans_b Where Trans_id = 12 And Deleted = 0"), 0);
  EXPECT_EQ(booked(), Currency{});
  // The list shows it cancelled, with its banner, and nothing more to cancel.
  EXPECT_TRUE(f->lblDeleted->Visible);
  EXPECT_EQ(f->lblDeleted->Height, 32);
  EXPECT_FALSE(f->btnDelete->Enabled);
}

TEST_F(OrderList, ARefusedStockCancelChangesNothing) {
  // The batch row is gone (the stock was recalculated without it): the stock engine has
  // nowhere to give the reservation back.
  shop.s.exec("Delete From Items_stock");
  TOrderListsEdit* f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(cancel(*f).size(), 1u);
  EXPECT_EQ(shop.s.count("Select DeliveryStatus_id From Trans_a Where Trans_ID = 12"), 3);
  EXPECT_EQ(shop.s.count("Select Deleted From Trans_a Where Trans_ID = 12"), 0);
  EXPECT_EQ(shop.s.count("Select Count(*) From Trans_A_Action_Log Where Trans_id = 12"), 1);
}

TEST_F(OrderList, OnlyAWaitingBookingCanBeCancelled) {
  for (int state : {1, 2, 4, 5, 6, 7}) {
    shop.s.exec("Update Trans_a Set DeliveryStatus_id = ? Where Trans_ID = 12", {state});
    TOrderListsEdit* f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->btnDelete->Enabled) << state;
    EXPECT_EQ(f->lblDeleted->Visible, state <= 2) << state;
    // A click sent anyway does nothing.
    shop.t().click(*f, "btnDelete");
    EXPECT_TRUE(shop.t().openDialogs().empty()) << state;
    shop.t().closeForm(*f);
  }
  EXPECT_EQ(shop.s.count("Select Count(*) From Trans_A_Action_Log Where Trans_id = 12"), 1);
}

TEST_F(OrderList, TheListIsReadOnlyAndStaffGetNothing) {
  TOrderListsEdit* f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(shop.t().setText(*f, "edNet_cost", "1").ok());
  EXPECT_EQ(shop.s.scalar("Select Net_cost From Trans_a Where Trans_ID = 12").AsCurrency(), Currency::fromInt(20));
  shop.t().closeForm(*f);
  shop.s.changeUser(2);  // staff
  EXPECT_EQ(open(), nullptr);
}

TEST_F(OrderList, ACustomerWithoutBookingsSeesTheListClose) {
  shop.customer(8, 1);  // Sara's bookings are not web ones of hers... booking 11 is the counter's
  shop.s.exec("Delete From Trans_a Where Cust_id = 8");
  EXPECT_EQ(open(), nullptr);
}

}  // namespace
}  // namespace shoptest
