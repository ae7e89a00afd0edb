// The permission checks screens make at the start of an operation.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/security/Permissions.h"
#include "frame/security/SecRecords.h"
#include "platform/ui/testing/TestSession.h"

namespace {

// A session whose user may only add on "Vouchers" and has no right at all on "Sales".
ui::testing::TestSession Restricted(bool arabic) {
  // The language is set on both the module and the session, so that the two agree while messages
  // are chosen.
  return ui::testing::TestSession([arabic](ui::Session& s) {
    auto m = std::make_shared<TUniMainModule>(&s);
    m->RTL = arabic;
    s.setRtl(arabic);
    m->UserInfo = std::make_shared<TzSecUserInfo>();
    m->UserInfo->User_ID = 4;
    // The flags are open, add, edit and delete. Vouchers has only the second set, so adding passes
    // while editing is refused.
    m->UserInfo->UserRights = {{"Sales", "", "", false, false, false, false},
                               {"Vouchers", "", "", false, true, false, false}};
    return std::shared_ptr<void>(m);
  });
}

// Pairs a check with its refusal text in both languages, so one loop covers four checks in two
// languages, eight cases in all.
struct Refusal {
  std::function<bool(const std::string&)> check;
  const char* english;
  const char* arabic;
};

const Refusal kRefusals[] = {
    {CheckOpenPermission, "You do not have permission to do this task", "ليس لديك الصلاحية لعمل هذه الوظيفة"},
    {CheckAddPermission, "Sorry, you are not permitted to add.", "عفواً ، ليس لديك صلاحية الإضافة."},
    {CheckEditPermission, "Sorry, you are not permitted to edit.", "عفواً ، ليس لديك صلاحية التعديل."},
    {CheckDeletePermission, "Sorry, you are not permitted to delete.", "عفواً ، ليس لديك صلاحية الإلغاء"},
};

TEST(Permissions, ARefusedRightShowsItsTextInTheSessionLanguageAndEndsTheEvent) {
  for (bool arabic : {false, true}) {
    for (const auto& r : kRefusals) {
      // A new session for each case starts with no messages, so exactly one message proves that
      // one check refused once.
      auto t = Restricted(arabic);
      bool ranOn = false;
      t.run([&] {
        // A refused check does not return false to its caller: it ends the event, so ranOn stays
        // false. Code placed after a check runs only when the right is held.
        r.check("Sales");
        ranOn = true;
      });
      EXPECT_FALSE(ranOn) << r.english;
      ASSERT_EQ(t.messages().size(), 1u) << r.english;
      EXPECT_EQ(t.messages()[0], arabic ? r.arabic : r.english);
    }
  }
}

TEST(Permissions, AGrantedRightOrAnUnlistedKeyPassesQuietly) {
  auto t = Restricted(false);
  bool all = false;
  t.run([&] {
    // A key missing from the rights list is not restricted. The calls are joined with &&, so one
    // refusal would leave all false.
    all = CheckAddPermission("Vouchers") && CheckOpenPermission("Unlisted_Key") &&
          CheckDeletePermission("Unlisted_Key");
  });
  EXPECT_TRUE(all);
  EXPECT_TRUE(t.messages().empty());
  // ... while the other rights of the same key are refused.
  t.run([] { CheckEditPermission("Vouchers"); });
  EXPECT_EQ(t.messages().size(), 1u);
}

TEST(Permissions, UsesPOSFollowsTheTerminalOfTheSettings) {
  ui::testing::TestSession t([](ui::Session& s) {
    auto m = std::make_shared<TUniMainModule>(&s);
    m->SetupData = std::make_shared<TAppSetupDataRec>();
    return std::shared_ptr<void>(m);
  });
  // The session holds the module as shared_ptr<void>, so this cast must name the very type that
  // the setup function stored.
  auto* m = static_cast<TUniMainModule*>(t.session().module().get());
  // Only a positive number counts as a terminal: 0 and -1 answer false, 1 and 3 answer true.
  for (int pos : {0, -1, 1, 3}) {
    m->SetupData->POSNo = pos;
    bool uses = false;
    t.run([&] { uses = UsesPOS(); });
    EXPECT_EQ(uses, pos > 0) << pos;
  }
  // The call stands outside run, so no session is current even though t still exists.
  EXPECT_FALSE(UsesPOS());  // no session
}

}  // namespace
