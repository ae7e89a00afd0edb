// The procedure and screen registries.
#include <gtest/gtest.h>

#include "foundation/session/UniMainModule.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "platform/ui/testing/TestSession.h"

namespace {

// Checks how procedures, prints and screens are registered and then found by name. Procedures and
// screens are registered outside a session and looked up inside one, so the registries don't
// belong to a session; the session only decides the language of titles and messages. Because
// entries may already be there, the tests register names of their own and count from the size the
// list had before.
ui::testing::TestSession ArabicOr(bool arabic) {
  return ui::testing::TestSession([arabic](ui::Session& s) {
    auto m = std::make_shared<TUniMainModule>(&s);
    m->RTL = arabic;
    s.setRtl(arabic);
    return std::shared_ptr<void>(m);
  });
}

TEST(Registries, CallProcIgnoresLetterCaseAndTheFirstOfTwoNamesWins) {
  int first = 0, second = 0;
  RegisterProc("RegTestPOSEdit", [&] { ++first; });
  RegisterProc("RegTestPOSEdit", [&] { ++second; });  // tolerated
  ui::testing::TestSession t;
  // Four spellings reach the same entry, so first ends at 4. The second registration of the name
  // is accepted but never called.
  for (const char* name : {"RegTestPOSEdit", "regtestposedit", "REGTESTPOSEDIT", "rEgTeStPoSeDiT"})
    t.run([&] { CallProc(name); });
  EXPECT_EQ(first, 4);
  EXPECT_EQ(second, 0);
  EXPECT_TRUE(t.messages().empty());
}

// A button whose procedure or print nobody registered says so in the session's language,
// and the caller's event goes on.
TEST(Registries, AnUnknownNameShowsTheNotRegisteredMessageAndGoesOn) {
  struct Case {
    bool arabic;
    bool print;
    const char* said;
  };
  const Case cases[] = {
      {false, false, "The specified procedure [SalesInvoiceOutlay] not registered."},
      {true, false, "الإجراء المحدد [SalesInvoiceOutlay] غير مسجل."},
      {false, true, "The specified procedure [SalesInvoiceOutlay] not registered."},
      {true, true, "الإجراء المحدد [SalesInvoiceOutlay] غير مسجل."},
  };
  for (const Case& c : cases) {
    // Adds the language and the kind of call to the report of a failure in this pass of the loop.
    SCOPED_TRACE(std::string(c.arabic ? "Arabic" : "English") + (c.print ? " print" : " procedure"));
    auto t = ArabicOr(c.arabic);
    bool after = false;
    t.run([&] {
      if (c.print) CallPrint("SalesInvoiceOutlay", {});
      else CallProc("SalesInvoiceOutlay");
      after = true;  // the caller's event continues
    });
    EXPECT_TRUE(after);
    EXPECT_EQ(t.messages(), std::vector<std::string>{c.said});
  }
}

TEST(Registries, ANameDiffersOnlyInAsciiCase) {
  RegisterProc("RegTestÉtat", [] {});
  EXPECT_TRUE(ProcRegistered("regtestÉtat"));
  // The accented capital is not an ASCII letter, so it must match exactly; the plain letters after
  // it would have matched in either case.
  EXPECT_FALSE(ProcRegistered("regtestéTAT"));  // only ASCII letters fold
  EXPECT_FALSE(ProcRegistered("RegTestEtat"));
}

TEST(Registries, AKeyRegisteredTwiceKeepsBothEntriesAndTheFirstTitles) {
  // Other code may have registered screens already, so the two new entries are expected at
  // positions before and before + 1.
  const auto before = ScreenList().size();
  RegisterScreen("RegTest_Twice", "First", "الأول");
  RegisterScreen("RegTest_Twice", "Second", "الثاني");
  const auto list = ScreenList();
  ASSERT_EQ(list.size(), before + 2);
  EXPECT_EQ(list[before].ScreenNameE, "First");
  EXPECT_EQ(list[before + 1].ScreenNameE, "Second");
  auto t = ArabicOr(false);
  // Starts with a text that is no title, to show that GetScreenName replaces it.
  std::string name = "stale";
  t.run([&] { GetScreenName("RegTest_Twice", name); });
  // Both entries stay in the list, but the lookup by key stops at the first one.
  EXPECT_EQ(name, "First");
}

TEST(Registries, ScreenTitlesFollowTheSessionLanguageAndKeysAreCaseSensitive) {
  RegisterScreen("RegTest_Group_Sec", "Groups and users", "المجموعات والمستخدمين");
  struct Case {
    bool arabic;
    const char* key;
    const char* expected;
  } cases[] = {{false, "RegTest_Group_Sec", "Groups and users"},
               {true, "RegTest_Group_Sec", "المجموعات والمستخدمين"},
               {false, "regtest_group_sec", ""},
               {false, "RegTest_Unknown", ""}};
  for (const auto& c : cases) {
    auto t = ArabicOr(c.arabic);
    std::string name = "stale";
    t.run([&] { GetScreenName(c.key, name); });
    EXPECT_EQ(name, c.expected) << c.key << (c.arabic ? " (Arabic)" : "");
  }
}

}  // namespace
