// The users and rights records, their text form and the rights check.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/session/UniMainModule.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/ui/testing/TestSession.h"

namespace {

// Checks the user record and rights list in their stored forms: administration rights packed into
// a number, and the user and the screen rights written as texts split by '|'. EncodeUserInfo and
// DecodeUserInfo turn records into texts and back, and HasPermission answers from the decoded list
// held in the session's module. Tests that need registered screen titles or a logged-in user build
// a session for it.
int FieldCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '|')) + 1; }

TEST(SecRecords, AdministrationRightsAreSixBits) {
  TzSecUserInfo u;
  u.User_ID = 9;
  // 4095 has twelve bits set, and only the lowest six are kept, so encoding gives 63.
  DecodePrivilegeFlags(4095, u);  // a new group: higher bits are ignored
  EXPECT_EQ(u.secUser, (TzSecUsersPreviliges{true, true, true, true, true, true}));
  EXPECT_EQ(EncodePrivilegeFlags(u), 63);
  EXPECT_EQ(u.User_ID, 9);  // the rest of the record stays
  // The powers of two test each flag alone. 21 (16+4+1) and 42 (32+8+2) set alternate flags, which
  // would show two neighbours swapped.
  for (int flags : {0, 1, 2, 4, 8, 16, 32, 21, 42, 63}) {
    DecodePrivilegeFlags(flags, u);
    EXPECT_EQ(EncodePrivilegeFlags(u), flags);
  }
}

TEST(SecRecords, UserAndRightsRoundTripThroughTheirTexts) {
  TzSecUserInfo u;
  u.User_ID = 12;
  u.User_name = "Mona منى";
  u.Parent_ID = 3;
  // The sum is 41, which sets the first, fourth and sixth flags, the same places that read TRUE in
  // the user text below.
  DecodePrivilegeFlags(1 + 8 + 32, u);
  TzSecUsersFormPreviligesList rights = {{"Sales_Invoice", "", "", true, false, true, false},
                                         {"Items", "", "", false, true, false, true},
                                         {"Not_Sent", "", "", true, true, true, true}};
  std::string perm, user;
  // The third argument is the index of the last entry to write, not a count, so 1 writes two of
  // the three.
  EncodeUserInfo(u, rights, 1, perm, user);  // the last entry is past HighIndex
  // The fields are the customer flag, the id, the name, the parent id and then the six
  // administration flags.
  EXPECT_EQ(user, "0|12|Mona منى|3|TRUE|FALSE|FALSE|TRUE|FALSE|TRUE");
  EXPECT_EQ(perm, "Sales_Invoice|TRUE|FALSE|TRUE|FALSE|Items|FALSE|TRUE|FALSE|TRUE");

  TzSecUserInfo back;
  TzSecUsersFormPreviligesList backRights;
  // The texts are passed in the opposite order here: EncodeUserInfo fills the rights text first,
  // while DecodeUserInfo takes the user text first.
  ASSERT_TRUE(DecodeUserInfo(user, perm, back, backRights));
  EXPECT_FALSE(back.ISCustomer);
  EXPECT_EQ(back.User_ID, 12);
  EXPECT_EQ(back.User_name, "Mona منى");
  EXPECT_EQ(back.Parent_ID, 3);
  EXPECT_EQ(back.secUser, u.secUser);
  ASSERT_EQ(backRights.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(backRights[i].ScreenKey, rights[i].ScreenKey);
    EXPECT_EQ(EncodeScreenFlags(backRights[i]), EncodeScreenFlags(rights[i]));
  }
}

TEST(SecRecords, AWebCustomerHasElevenFieldsAStaffUserTen) {
  TzSecUserInfo staff, customer;
  customer.ISCustomer = true;
  customer.User_ID = 40;
  customer.Favourite_Store_id = 7;
  std::string perm, user;
  // A last index of -1 writes no rights at all, so perm comes back empty.
  EncodeUserInfo(staff, {}, -1, perm, user);
  EXPECT_EQ(FieldCount(user), 10);
  EXPECT_EQ(perm, "");
  EncodeUserInfo(customer, {}, -1, perm, user);
  EXPECT_EQ(FieldCount(user), 11);
  TzSecUserInfo back;
  TzSecUsersFormPreviligesList r;
  // A lone separator gives an empty rights list. An empty text would mean that no rights are
  // stored, and would give every registered screen with all rights.
  ASSERT_TRUE(DecodeUserInfo(user, "|", back, r));
  EXPECT_TRUE(back.ISCustomer);
  EXPECT_EQ(back.Favourite_Store_id, 7);
  EXPECT_TRUE(r.empty());
}

TEST(SecRecords, DecodingReadsFlagsLikeThePlatformAndRefusesAMissingFlag) {
  // The first field is the customer flag. The numbers -1 and 2 read as true and 0 as false, and
  // the words true and false are accepted in either letter case. Other words or a missing flag
  // make decoding fail.
  struct Case {
    const char* text;
    bool ok;
    bool customer;
  } cases[] = {{"-1|1|a|0", true, true}, {"0|1|a|0", true, false}, {"true|1|a|0", true, true},
               {"FALSE|1|a|0", true, false}, {"2|1|a|0", true, true},  {"", false, false},
               {"yes|1|a|0", false, false}, {"abc|1|a|0", false, false}};
  for (const auto& c : cases) {
    TzSecUserInfo u;
    // The record and the list start filled, to show that a failed decode clears both and leaves
    // nothing of an earlier user behind.
    u.User_ID = 99;
    TzSecUsersFormPreviligesList r = {{"x", "", "", true, true, true, true}};
    EXPECT_EQ(DecodeUserInfo(c.text, "|", u, r), c.ok) << c.text;
    EXPECT_EQ(u.ISCustomer, c.customer) << c.text;
    if (!c.ok) {
      EXPECT_EQ(u.User_ID, 0) << c.text;
      EXPECT_TRUE(r.empty()) << c.text;
    }
  }
}

TEST(SecRecords, APermTextEndingInASeparatorStopsCleanly) {
  // Each screen takes five fields: its key and four flags. The last separator must not start a
  // second screen with an empty key.
  const auto r = DecodePermText("A|TRUE|TRUE|FALSE|FALSE|");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].ScreenKey, "A");
  EXPECT_TRUE(r[0].CanAdd);
  EXPECT_FALSE(r[0].CanEdit);
  // Missing trailing fields read as False.
  const auto partial = DecodePermText("B|true");
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_TRUE(partial[0].CanOperate);
  EXPECT_FALSE(partial[0].CanDel);
}

TEST(SecRecords, NoStoredRightsGiveEveryRegisteredScreenWithAllRights) {
  // Registers at least one screen, so the comparison with ScreenList below is not made on an empty
  // list.
  RegisterScreen("RecTest_Items", "Items", "الأصناف");
  ui::testing::TestSession t([](ui::Session& s) {
    auto m = std::make_shared<TUniMainModule>(&s);
    m->RTL = true;
    s.setRtl(true);
    return std::shared_ptr<void>(m);
  });
  TzSecUserInfo u;
  TzSecUsersFormPreviligesList rights, listed;
  t.run([&] {
    // The empty rights text makes decoding take its entries from the screen registry. An ASSERT
    // inside this lambda leaves only the lambda, not the test.
    ASSERT_TRUE(DecodeUserInfo("0|2|Admin|1", "", u, rights));
    ASSERT_TRUE(DecodeUserInfo("0|2|Admin|1", "RecTest_Items|TRUE|FALSE|FALSE|FALSE", u, listed));
  });
  const auto screens = ScreenList();
  ASSERT_EQ(rights.size(), screens.size());
  for (std::size_t i = 0; i < screens.size(); ++i) {
    EXPECT_EQ(rights[i].ScreenKey, screens[i].Key);
    EXPECT_EQ(rights[i].ScreenNameE, screens[i].ScreenNameE);
    EXPECT_EQ(rights[i].ScreenNameA, screens[i].ScreenNameA);
    // 15 is 1+2+4+8, all four screen flags set.
    EXPECT_EQ(EncodeScreenFlags(rights[i]), 15);
  }
  // Listed screens carry the title of the session's language in both title fields.
  ASSERT_EQ(listed.size(), 1u);
  // The session is Arabic, so the English title field also gets the Arabic title. The full list
  // above differs: it keeps each screen's two titles apart.
  EXPECT_EQ(listed[0].ScreenNameA, "الأصناف");
  EXPECT_EQ(listed[0].ScreenNameE, "الأصناف");
}

TEST(SecRecords, HasPermissionByKeyAndOperation) {
  ui::testing::TestSession t([](ui::Session& s) {
    auto m = std::make_shared<TUniMainModule>(&s);
    m->UserInfo = std::make_shared<TzSecUserInfo>();
    m->UserInfo->User_ID = 5;
    m->UserInfo->UserRights = {{"Sales", "", "", true, false, true, false},
                               {"Sales", "", "", false, true, false, true},  // the first decides
                               {"Items", "", "", false, true, true, true}};
    return std::shared_ptr<void>(m);
  });
  // The operation is matched without regard to letter case, but the key is not: "items" counts as
  // unlisted and is allowed, although "Items" refuses Open. An operation outside the four, such as
  // Print, is refused for a listed key.
  struct Case {
    const char* key;
    const char* op;
    bool allowed;
  } cases[] = {{"Sales", "open", true},   {"Sales", "Open", true},   {"Sales", "OPEN", true},
               {"Sales", "Add", false},   {"Sales", "edit", true},   {"Sales", "Delete", false},
               {"Sales", "Print", false}, {"Items", "Open", false},  {"items", "Open", true},
               {"Unknown", "Delete", true}};
  for (const auto& c : cases) {
    // Starts as the opposite of the expected answer, so the case fails if the event ends before
    // HasPermission returns.
    bool answer = !c.allowed;
    t.run([&] { answer = HasPermission(c.key, c.op); });
    EXPECT_EQ(answer, c.allowed) << c.key << " " << c.op;
  }
}

TEST(SecRecords, NobodyLoggedInHasNoRestrictions) {
  EXPECT_TRUE(HasPermission("Sales", "Delete"));  // no session at all
  ui::testing::TestSession t([](ui::Session& s) { return std::shared_ptr<void>(std::make_shared<TUniMainModule>(&s)); });
  bool answer = false;
  // A session without a user has the id 0, and its rights check passes just as it does with no
  // session.
  t.run([&] { answer = HasPermission("Sales", "Delete") && SessionUserId() == 0; });
  EXPECT_TRUE(answer);
}

}  // namespace
