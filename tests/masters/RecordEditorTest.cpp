// The record editor on the parties screen (a code and a name pair, like vendors, customers
// and banks): Goto by code or name on both engines, the delete with its clean-up in one
// unit of work, the row that may never change, the code put back, print and refresh.
#include <gtest/gtest.h>

#include "MasterSession.h"
#include "TestScreens.h"
#include "frame/security/PrintRegistry.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/PopupMenu.h"

namespace masterstest {
namespace {

// BothEngines supplies the engine as the test parameter, and the suite is instantiated for SQLite
// and PostgreSQL further down.
class PartyGoto : public BothEngines {};

TEST_P(PartyGoto, TypedTextIsAPrefixWithStarAsItsOnlyWildcard) {
  MasterSession s(GetParam());
  // An engine that cannot be reached here skips its run instead of failing it.
  if (!s.available()) GTEST_SKIP();
  CreateTestTables(s, true);
  // The codes are chosen so that a wrong match lands on another row. Both '123' and '312' contain
  // 12, but only the first begins with it. If % were a wildcard, "a%b" would already match 'abXc'
  // (3) before 'a%b' (4), and if _ were one, "a_b" would match 'a%b' (4) before 'a_b' (5). The
  // quote and semicolon in party 6 must reach the database as plain text.
  s.exec(
      "Insert Into Test_Parties (Party_id, Party_Code, Party_name, Party_nameE) Values"
      " (1, '123', 'أ', 'Zeta'), (2, '312', 'ب', 'alpha'), (3, 'abXc', 'ج', 'Beta'), (4, 'a%b', 'د', 'Gamma'),"
      " (5, 'a_b', 'ه', 'Delta'), (6, 'O''Neil;', 'و', 'Eta'), (7, 'aXb', 'ز', 'Theta')");
  TTestPartyEdit* f = OpenParties(s);
  ASSERT_NE(f, nullptr);
  struct Case {
    const char* entry;
    const char* text;
    int found;  // -1: not found
  } cases[] = {
      {"Code", "12", 1},    {"Code", "a*c", 3},  {"Code", "", 0} /* the first row */,
      {"Code", "a%b", 4},   {"Code", "a_b", 5},  {"Code", "O'Neil;", 6},
      {"Code", "ABXC", 3},  {"Code", "zz", -1},  {"Code", "%", -1},
      {"Name", "ALPHA", 2}, {"Name", "al*a", 2}, {"Name", "lpha", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " '" + c.text + "'");
    // Every case starts on party 7, which no case expects to find, so both a hit and a miss show
    // in CurrentId(). Old messages are dropped so that the checks see only what this search said.
    s.t().run([&] { ASSERT_TRUE(f->Data().Locate("Party_id", db::Value(7))); });
    s.takeMessages();
    GotoBy(s, *f, c.entry, c.text);
    // Zero is a real id here, that of the general party, so only a negative value can mark a miss.
    if (c.found >= 0) {
      EXPECT_EQ(f->CurrentId(), c.found);
      EXPECT_EQ(s.takeMessages(), std::vector<std::string>{});
    } else {
      EXPECT_EQ(f->CurrentId(), 7) << "a miss stays where it was, never on the general party";
      EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"The specified record number not found."});
    }
  }
}

TEST(PartyEditor, TheNameSearchReadsTheNameOfTheSessionsLanguage) {
  MasterSession s(Engine::Sqlite, {.arabic = true});
  CreateTestTables(s);
  s.exec("Insert Into Test_Parties Values (1, 'P1', 'صيدلية النور', 'Nour', 1), (2, 'P2', 'مخزن الأمل', 'Amal', 1)");
  TTestPartyEdit* f = OpenParties(s);
  ASSERT_NE(f, nullptr);
  GotoBy(s, *f, "Name", "مخزن");
  EXPECT_EQ(f->CurrentId(), 2);
  // Nour is the English name of party 1. The search fails, and the cursor stays on party 2 where
  // the search before it had put it.
  GotoBy(s, *f, "Name", "Nour");
  EXPECT_EQ(f->CurrentId(), 2) << "the English name is not searched in an Arabic session";
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"رقم السجل المحدد غير موجود."});
}

INSTANTIATE_TEST_SUITE_P(Engines, PartyGoto, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

TEST(PartyEditor, TheCleanUpAndTheDeletionAreOneUnitOfWork) {
  MasterSession s;
  CreateTestTables(s);
  s.exec("Insert Into Test_Parties Values (3, 'P3', 'ج', 'C', 1), (4, 'P4', 'د', 'D', 1)");
  // Two notes for party 3 and one for party 4 let the counts at the end tell an undone clean-up
  // from one that was kept.
  s.exec("Insert Into Test_Party_Notes Values (3, 'n1'), (3, 'n2'), (4, 'n3')");
  // The database refuses to delete party 3 after its notes were removed.
  s.exec(
      "Create Trigger Test_Keep_3 Before Delete On Test_Parties When old.Party_id = 3"
      " Begin Select Raise(Abort, 'party 3 is kept'); End");
  TTestPartyEdit* f = OpenParties(s);
  ASSERT_NE(f, nullptr);
  // The refused deletion comes first, so the loop also shows that the same screen can still delete
  // party 4 after a failure.
  for (const int id : {3, 4}) {
    s.t().run([&] { ASSERT_TRUE(f->Data().Locate("Party_id", db::Value(id))); });
    s.t().click(*f, "btnDel");
    ASSERT_EQ(s.t().lastDialog().kind, "confirm");
    // The dot followed by a colon comes from DeleteQuestion, which puts the code into message 7,
    // \"Attempt to delete party code (@).\", and then appends \": \" and Party_name.
    EXPECT_EQ(s.t().lastDialog().text,
              "Attempt to delete party code (P" + std::to_string(id) + ").: " + (id == 3 ? "ج" : "د"));
    s.answer(ui::mrYes);
  }
  // The messages of both rounds are collected together. The last one is still the refusal of party
  // 3, because deleting party 4 adds none after it.
  const auto shown = s.takeMessages();
  ASSERT_FALSE(shown.empty());
  // The trigger's text goes to the log; the user reads that nothing was saved.
  EXPECT_EQ(shown.back(), "The data could not be saved: the database refused it. The details are in the program's log.");
  EXPECT_EQ(s.count("Select Count(*) From Test_Party_Notes Where Party_id = 3"), 2) << "the clean-up was undone";
  EXPECT_EQ(s.count("Select Count(*) From Test_Parties Where Party_id = 3"), 1);
  EXPECT_EQ(s.count("Select Count(*) From Test_Party_Notes Where Party_id = 4"), 0);
  EXPECT_EQ(s.count("Select Count(*) From Test_Parties Where Party_id = 4"), 0);
  // The counts above check the database, while these two lookups check that the open list agrees
  // with it.
  EXPECT_FALSE(f->Data().Locate("Party_id", db::Value(4)));
  EXPECT_TRUE(f->Data().Locate("Party_id", db::Value(3))) << "the list shows the row that stayed";
}

TEST(PartyEditor, TheGeneralPartyCanNeitherChangeNorGo) {
  MasterSession s;
  CreateTestTables(s, true);
  TTestPartyEdit* f = OpenParties(s);
  ASSERT_NE(f, nullptr);
  s.t().run([&] { ASSERT_TRUE(f->Data().Locate("Party_id", db::Value(0))); });
  // The first change to a field tries to put the row into edit, which is where EditRefusal raises
  // message 14. The dataset therefore stays in Browse and nothing is left to save.
  s.t().setText(*f, "xParty_nameE", "Changed");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"You can't edit or delete the general party."});
  EXPECT_EQ(f->Data().State(), db::DatasetState::Browse);
  s.t().click(*f, "btnDel");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"You can't edit or delete the general party."});
  // The refusal comes before the question, so no confirm dialog may be open.
  EXPECT_TRUE(s.t().openDialogs().empty());
  EXPECT_EQ(s.count("Select Count(*) From Test_Parties Where Party_id = 0 And Party_nameE = 'General party'"), 1);
}

TEST(PartyEditor, ANewRowTakesTheNextIdAsItsCodeAndAnEditedRowKeepsACode) {
  MasterSession s;
  CreateTestTables(s);
  // Party 56 holds the highest id, so the next row must get 57.
  s.exec("Insert Into Test_Parties Values (56, 'P56', 'أ', 'A', 1)");
  TTestPartyEdit* f = OpenParties(s);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Data().State(), db::DatasetState::Insert) << "the screen opens on a new row";
  EXPECT_FALSE(f->ToolButton("btnAdd")->Enabled);
  EXPECT_TRUE(f->ToolButton("btnSave")->Enabled);
  // SaveRules replaces the code of a new row with its id, so the ABC typed here is stored as 57.
  s.t().setText(*f, "xParty_Code", "ABC");
  s.t().setText(*f, "xParty_name", "صيدلية النور");
  s.t().click(*f, "btnSave");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{});
  EXPECT_EQ(s.scalar("Select Party_Code From Test_Parties Where Party_id = 57").AsString(), "57");
  EXPECT_TRUE(f->F("Party_id").ReadOnly == false);
  // Editing it: the code may become ABC, but never blank.
  s.t().setText(*f, "xParty_Code", "");
  // The row now exists, so the save skips the insert branch of SaveRules and RequireCodeOnEdit is
  // what refuses the blank code.
  s.t().click(*f, "btnSave");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"There Is No Party Code"});
  EXPECT_EQ(f->F("Party_Code").AsString(), "57") << "the stored code is put back";
  // The refused save leaves the row usable: the same screen takes another code and stores it.
  s.t().setText(*f, "xParty_Code", "ABC");
  s.t().click(*f, "btnSave");
  EXPECT_EQ(s.scalar("Select Party_Code From Test_Parties Where Party_id = 57").AsString(), "ABC");
}

TEST(PartyEditor, PrintCallsTheRegisteredPrintWithTheRowsId) {
  MasterSession s;
  CreateTestTables(s);
  s.exec("Insert Into Test_Parties Values (8, 'P8', 'أ', 'A', 1)");
  TTestPartyEdit* f = OpenParties(s);
  ASSERT_NE(f, nullptr);
  // The screen opens on a new row that has no id to print. Cancelling it brings the cursor back to
  // party 8.
  s.t().run([&] { f->Data().Cancel(); });
  f->PrintName = "PrintTestPartyNotBuilt";
  s.t().click(*f, "btnPrint");
  EXPECT_EQ(s.takeMessages(),
            std::vector<std::string>{"The specified procedure [PrintTestPartyNotBuilt] not registered."});
  db::Params printed;
  // The keys are copied into `printed`, so they can be checked after the click has returned.
  RegisterPrint("PrintTestParty", [&](const db::Params& keys) { printed = keys; });
  f->PrintName = "printtestparty";  // names compare without regard to case
  s.t().click(*f, "btnPrint");
  // The print gets a single key, the id of the current row.
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].AsInteger(), 8);
}

TEST(PartyEditor, RefreshAsksThenDropsUnsavedChangesAndReturnsToTheFirstRow) {
  MasterSession s;
  CreateTestTables(s);
  s.exec("Insert Into Test_Parties Values (1, 'P1', 'أ', 'A', 1), (2, 'P2', 'ب', 'B', 1)");
  TTestPartyEdit* f = OpenParties(s);
  ASSERT_NE(f, nullptr);
  s.t().run([&] { ASSERT_TRUE(f->Data().Locate("Party_id", db::Value(2))); });
  // Typing puts party 2 into edit, which is what makes Refresh ask before it reloads.
  s.t().setText(*f, "xParty_nameE", "Typed");
  EXPECT_FALSE(f->ToolButton("btnNext")->Enabled) << "moves are off while a row is edited";
  s.t().click(*f, "btnRefresh");
  EXPECT_EQ(s.t().lastDialog().text, "The changes to this record are not saved. Leave it without saving them?");
  ASSERT_TRUE(s.answer(ui::mrYes));
  EXPECT_EQ(f->Data().State(), db::DatasetState::Browse);
  // The reload does not come back to party 2. It ends on the first row of the query ordered by
  // Party_id.
  EXPECT_EQ(f->CurrentId(), 1);
  EXPECT_EQ(s.count("Select Count(*) From Test_Parties Where Party_nameE = 'Typed'"), 0);
  // The move buttons work again once the edit has been dropped.
  s.t().click(*f, "btnLast");
  EXPECT_EQ(f->CurrentId(), 2);
}

}  // namespace
}  // namespace masterstest
