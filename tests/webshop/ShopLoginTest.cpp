// The customer login: who may log in, what the session's user becomes, the throttle shared
// with the staff's login, and a customer session that reaches no staff screen.
#include <gtest/gtest.h>

#include "ShopFixture.h"
#include "foundation/routines/Dates.h"
#include "frame/login/LoginThrottle.h"
#include "frame/security/SecRecords.h"
#include "masters/CustEdit.h"
#include "webshop/ShopLogin.h"

namespace shoptest {
namespace {

class Login : public ::testing::Test {
 protected:
  void SetUp() override {
    // The login throttle is shared by the whole process and the Shop constructor resets just the
    // registration one, so failures counted in an earlier test would otherwise slow down this one.
    LoginThrottle().Reset();
    shop.items();
    shop.visitor();
  }
  // Logs in through the page; the messages shown.
  std::vector<std::string> logIn(const std::string& user, const std::string& password) {
    shop.s.takeMessages();
    shop.t().run([] { ShowShopLogin(); });
    auto* f = shop.s.form<TShopLogin>();
    EXPECT_NE(f, nullptr);
    if (!f) return {};
    shop.t().setText(*f, "XUserName", user);
    shop.t().setText(*f, "XPassword", password);
    shop.t().click(*f, "btnOk");
    return shop.s.takeMessages();
  }
  Shop shop;
};

// Each refused case fails a single condition, so none of them can hide behind another. An expiry
// date of 0 means no expiry, 20000101 has passed, and today's date still lets the customer in: the
// last day counts.
TEST_F(Login, OnlyAnEnabledApprovedActiveUnexpiredCustomerLogsIn) {
  const int today = TodayIntDate();
  struct Case {
    const char* user;
    bool enabled, approved, active;
    int expires;
    bool in;
  };
  const Case cases[] = {
      {"all", true, true, true, 0, true},
      {"notenabled", false, true, true, 0, false},
      {"notapproved", true, false, true, 0, false},
      {"inactive", true, true, false, 0, false},
      {"expired", true, true, true, 20000101, false},
      {"validtoday", true, true, true, today, true},
  };
  int id = 10;
  for (const Case& c : cases) shop.customerRow(id++, c.user, c.user, c.enabled, c.approved, c.active, c.expires);
  for (const Case& c : cases) {
    // The previous case may have left its customer logged in, which would make a refused login
    // look like a successful one.
    shop.visitor();
    const auto shown = logIn(c.user, "pass-1234");
    const TzSecUserInfo* u = shop.module().UserInfo.get();
    EXPECT_EQ(u != nullptr && u->ISCustomer, c.in) << c.user;
    if (c.in)
      EXPECT_TRUE(shown.empty()) << c.user;
    else
      EXPECT_EQ(shown, std::vector<std::string>{"This account is not activated yet or has expired."}) << c.user;
  }
}

TEST_F(Login, TheSessionUserIsTheCustomer) {
  shop.customerRow(12, "Nour", "nour", true, true, true);
  // customerRow stores store 1, so changing it to 2 proves that the session takes the store from
  // the row.
  shop.s.exec("Update Customers Set Favourite_Store_id = 2 Where Cust_id = 12");
  EXPECT_EQ(logIn("nour", "wrong"), std::vector<std::string>{"Incorrect user name or password."});
  EXPECT_EQ(shop.module().UserInfo, nullptr);
  EXPECT_EQ(logIn("NOUR", "pass-1234"), std::vector<std::string>{"Incorrect user name or password."})
      << "the name as stored, letter case kept";
  EXPECT_TRUE(logIn("nour", "pass-1234").empty());
  const TzSecUserInfo* u = shop.module().UserInfo.get();
  ASSERT_NE(u, nullptr);
  EXPECT_TRUE(u->ISCustomer);
  EXPECT_EQ(u->User_ID, 12);
  // The letter code writes the low half of each byte first: 'n' (0x6E) gives OG and 'o' (0x6F)
  // gives PG. A capital 'N' (0x4E) would give OE, which is why "NOUR" does not find this row.
  EXPECT_EQ(u->User_name, "OGPGFHCH") << "as stored";
  EXPECT_EQ(u->Favourite_Store_id, 2);
}

TEST_F(Login, FailuresAreSlowedLikeTheStaffs) {
  shop.customerRow(12, "Nour", "nour", true, true, true);
  for (int i = 0; i < TLoginThrottle::kFreeFailures; ++i) logIn("nour", "wrong");
  // The fifth failure starts a wait of one second, which a busy machine may spend before the
  // next try: three further failures, each after the wait before it, make it long enough.
  const auto now = TLoginThrottle::Clock::now();
  // These times are handed to the throttle, not waited for. The address and the user name must be
  // the same as the page passes on, or the failures would count against someone else.
  for (int sec : {2, 5, 10}) ASSERT_EQ(LoginThrottle().Begin(shop.t().session().client().ip, "nour", now + std::chrono::seconds(sec)), 0);
  const auto shown = logIn("nour", "pass-1234");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Too many failed logins"), std::string::npos) << shown[0];
  EXPECT_EQ(shop.module().UserInfo, nullptr) << "not even the right password while it waits";
}

// The flag starts as true and is set to true again by no one but HasPermission, so a false shows
// that the check really ran.
TEST_F(Login, ACustomerReachesNoStaffScreen) {
  shop.customer(12, 1);
  bool allowed = true;
  shop.t().run([&] { allowed = HasPermission("CusTEdit", "Open"); });
  EXPECT_FALSE(allowed);
  // Opening the screen is refused as well, so the protection does not rest on a caller asking
  // HasPermission first.
  EXPECT_EQ(shop.s.open<TCustEdit>("CusTEdit"), nullptr);
  shop.t().run([&] { allowed = HasPermission("Cust_REg_Edit", "Add"); });
  EXPECT_FALSE(allowed) << "no staff right, the shop's own key included";
}

}  // namespace
}  // namespace shoptest
