// Every way off a record with changes typed and not saved asks first, on the record editor
// (the parties screen) and on the item screen with its lists: closing asks whether to close,
// Refresh, Goto and the moves whether to leave. No keeps the typing where it was and saves
// nothing; Yes drops it and goes. Nothing is ever saved unasked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MasterSession.h"
#include "TestScreens.h"
#include "masters/ItemEdit.h"
#include "platform/ui/controls/PopupMenu.h"

namespace masterstest {
namespace {

// Tries ways off a record with unsaved typing, each with No and with Yes, on the parties editor
// and on the item screen, for both engines. A round opens the screen, goes to the middle one of
// three records, types a change, takes one way off, and compares and answers the question. It then
// checks the stored row, the record shown and whether the typing is still held. Rounds share one
// session and its tables, so each must leave the rows unchanged and the screen closed for the
// next.
constexpr const char* kClose = "The changes to this record are not saved. Close the window without saving them?";
constexpr const char* kLeave = "The changes to this record are not saved. Leave it without saving them?";

// A way off the record: what it does, the question it asks, and where the screen is after Yes
// ("" for a closed screen).
template <class F>
struct Way {
  std::string name;
  std::function<void(MasterSession&, F&)> go;
  const char* question;
};

// Adds nothing to its base; it gives these tests a suite name of their own to instantiate for the
// engines.
class PartyLeave : public BothEngines {};

TEST_P(PartyLeave, EveryWayOffAChangedRecordAsksAndNoSavesNothing) {
  MasterSession s(GetParam());
  if (!s.available()) GTEST_SKIP();
  CreateTestTables(s);
  // Party 2 is the one edited. With a neighbour on each side, Goto ending on 3 and Refresh ending
  // on 1 both show as a move.
  s.exec("Insert Into Test_Parties Values (1, 'P1', 'أ', 'Alpha', 1), (2, 'P2', 'ب', 'Beta', 1),"
         " (3, 'P3', 'ج', 'Gamma', 1)");
  using W = Way<TTestPartyEdit>;
  // Goto by name needs only the beginning of the name: "Gam" finds Gamma. Escape is pressed inside
  // the edited box and must act as closing.
  const std::vector<W> ways = {
      {"Goto by code", [](MasterSession& m, TTestPartyEdit& f) { GotoBy(m, f, "Code", "P3"); }, kLeave},
      {"Goto by name", [](MasterSession& m, TTestPartyEdit& f) { GotoBy(m, f, "Name", "Gam"); }, kLeave},
      {"Refresh", [](MasterSession& m, TTestPartyEdit& f) { m.t().click(f, "btnRefresh"); }, kLeave},
      {"Close", [](MasterSession& m, TTestPartyEdit& f) { m.t().click(f, "btnClose"); }, kClose},
      {"Escape", [](MasterSession& m, TTestPartyEdit& f) { m.t().key(f, "xParty_nameE", "Escape"); }, kClose},
  };
  for (const W& way : ways) {
    for (const int answer : {ui::mrNo, ui::mrYes}) {
      SCOPED_TRACE(way.name + (answer == ui::mrYes ? " Yes" : " No"));
      TTestPartyEdit* f = OpenParties(s);
      ASSERT_NE(f, nullptr);
      s.t().run([&] { ASSERT_TRUE(f->Data().Locate("Party_id", db::Value(2))); });
      ASSERT_TRUE(s.t().setText(*f, "xParty_nameE", "Typed").ok());
      // dialogs() keeps those of earlier rounds, so a new question shows as growth over this
      // count.
      const std::size_t asked = s.t().dialogs().size();
      way.go(s, *f);
      ASSERT_GT(s.t().dialogs().size(), asked);
      EXPECT_EQ(s.t().lastDialog().kind, "confirm");
      EXPECT_EQ(s.t().lastDialog().text, way.question);
      ASSERT_TRUE(s.answer(answer));
      EXPECT_EQ(s.count("Select Count(*) From Test_Parties Where Party_nameE = 'Typed'"), 0) << "never saved unasked";
      // The count before this one looks for the typed name in any row; this one makes sure that
      // party 2 still has its old name.
      EXPECT_EQ(s.count("Select Count(*) From Test_Parties Where Party_id = 2 And Party_nameE = 'Beta'"), 1);
      if (answer == ui::mrNo) {
        EXPECT_FALSE(f->closed());
        EXPECT_EQ(f->CurrentId(), 2);
        EXPECT_EQ(f->F("Party_nameE").AsString(), "Typed") << "No keeps the typing";
        // Cancel drops the typing that No has kept, so that Close goes through without another
        // question and the next round can open the screen afresh.
        s.t().click(*f, "btnCancel");
        s.t().click(*f, "btnClose");
        continue;
      }
      // Made a std::string because comparing two char pointers would compare addresses and not the
      // text.
      if (std::string(way.question) == kClose) {
        EXPECT_TRUE(f->closed());
        continue;
      }
      EXPECT_FALSE(f->Data().IsEditing());
      // Refresh loads the records again and ends on the first, while both Goto ways look for party
      // 3.
      EXPECT_EQ(f->CurrentId(), way.name == "Refresh" ? 1 : 3);
      s.t().click(*f, "btnClose");
      EXPECT_TRUE(f->closed()) << "nothing typed is left to ask about";
    }
  }
}

TEST_P(PartyLeave, GotoTheRecordShownOrNothingFoundLeavesNothingAndAsksNothing) {
  MasterSession s(GetParam());
  if (!s.available()) GTEST_SKIP();
  CreateTestTables(s);
  s.exec("Insert Into Test_Parties Values (1, 'P1', 'أ', 'Alpha', 1), (2, 'P2', 'ب', 'Beta', 1)");
  TTestPartyEdit* f = OpenParties(s);
  ASSERT_NE(f, nullptr);
  s.t().run([&] { ASSERT_TRUE(f->Data().Locate("Party_id", db::Value(2))); });
  ASSERT_TRUE(s.t().setText(*f, "xParty_nameE", "Typed").ok());
  s.takeMessages();
  // P2 is the record already shown, so nothing would be left and no question may wait for an
  // answer.
  GotoBy(s, *f, "Code", "P2");
  EXPECT_EQ(s.t().openDialogs().size(), 0u);
  // A code that is not found brings only its message: the record, its typing and the edit state
  // stay as they were.
  GotoBy(s, *f, "Code", "zz");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"The specified record number not found."});
  EXPECT_EQ(f->CurrentId(), 2);
  EXPECT_EQ(f->F("Party_nameE").AsString(), "Typed");
  EXPECT_TRUE(f->Data().IsEditing());
}

INSTANTIATE_TEST_SUITE_P(Engines, PartyLeave, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

// ---- the item screen and its lists ----

class ItemLeave : public BothEngines {
 protected:
  // The item B2 lies between A1 and C3, so Prior and Next both have somewhere to go. It alone has
  // two unit rows, which lets the grid edit work on a row other than the first.
  void SetUp() override {
    BothEngines::SetUp();
    if (IsSkipped()) return;
    s = std::make_unique<MasterSession>(GetParam());
    if (!s->available()) GTEST_SKIP();
    s->exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'علبة', 'Box'), (2, 'شريط', 'Strip')");
    s->exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id, Is_asm) Values ('A1', 'بنادول', 'Panadol', 1, 0),"
            " ('B2', 'قطن', 'Cotton', 1, 0), ('C3', 'كريم', 'Cream', 1, 0)");
    s->exec("Insert Into Items_units (Item_id, Unit_id, Qty, Cost, Price) Values ('A1', 1, 1, 4, 5),"
            " ('B2', 1, 1, 2, 3), ('B2', 2, 10, 0.2, 0.3), ('C3', 1, 1, 6, 7)");
    s->exec("Insert Into Items_Barcode (Item_ID, BarCode) Values ('A1', '611'), ('B2', '622'), ('C3', '633')");
  }
  // What was typed where, given on the item B2.
  struct Typing {
    std::string where;
    std::function<void(MasterSession&, TItemEdit&)> type;
    std::string stored;  // a count of 1 says the stored row is as it was
  };
  std::unique_ptr<MasterSession> s;
};

TEST_P(ItemLeave, TheItemAndEachOfItsListsAskBeforeAnyWayOffTheItem) {
  // Types into one cell of the current row, which the caller must have chosen already. The value
  // is pasted into the JSON as it is, so it must hold no quote mark or backslash.
  auto gridEdit = [](MasterSession& m, TItemEdit& f, const char* grid, db::Dataset& rows, const char* field,
                     const char* value) {
    // The event counts rows from 0 and RecNo from 1: the second record is sent as row 1.
    const std::string row = std::to_string(rows.RecNo() - 1);
    ASSERT_TRUE(m.t()
                    .event(f, grid, "gridedit",
                           R"({"row":)" + row + R"(,"field":")" + field + R"(","value":")" + value + R"("})")
                    .ok());
    // The row has to be left in edit, typed but not posted; otherwise there would be no unsaved
    // change for the round to ask about.
    ASSERT_TRUE(rows.IsEditing());
  };
  const std::vector<Typing> typings = {
      {"header", [](MasterSession& m, TItemEdit& f) { ASSERT_TRUE(m.t().setText(f, "xName_e", "Typed").ok()); },
       "Select Count(*) From Items Where Item_id = 'B2' And Name_e = 'Cotton'"},
      {"units grid",
       [&](MasterSession& m, TItemEdit& f) {
         // Moves to the Strip row before gridEdit reads RecNo, so that the typed cost lands on
         // unit 2, the row the stored check looks at.
         m.t().run([&] { ASSERT_TRUE(f.Units.rows->Locate("Unit_id", db::Value(2))); });
         gridEdit(m, f, "G2", *f.Units.rows, "Cost", "0.25");
       },
       "Select Count(*) From Items_units Where Item_id = 'B2' And Unit_id = 2 And Cost = 0.2"},
      {"barcodes grid",
       [&](MasterSession& m, TItemEdit& f) { gridEdit(m, f, "GBrCode", *f.Barcodes.rows, "BarCode", "699"); },
       "Select Count(*) From Items_Barcode Where Item_ID = 'B2' And BarCode = '622'"},
  };
  using W = Way<TItemEdit>;
  // Alt+X is sent from the units grid, whichever part of the screen holds the typing. The question
  // must be the same for a header edit and for an edit in either list.
  const std::vector<W> ways = {
      {"Close", [](MasterSession& m, TItemEdit& f) { m.t().click(f, "btnClose"); }, kClose},
      {"Alt+X", [](MasterSession& m, TItemEdit& f) { m.t().key(f, "G2", "x", false, false, true); }, kClose},
      {"Refresh", [](MasterSession& m, TItemEdit& f) { m.t().click(f, "btnRefresh"); }, kLeave},
      {"Goto by code",
       [](MasterSession& m, TItemEdit& f) {
         // Menu item 0 asks for the code in a dialog of its own. Its answer leads on to the
         // question about leaving, so two dialogs appear, and the checks look at the last one.
         m.t().run([&] { f.Menu->items()[0]->OnClick(); });
         ASSERT_TRUE(m.answer(ui::mrOk, "C3"));
       },
       kLeave},
      {"Next", [](MasterSession& m, TItemEdit& f) { m.t().click(f, "btnNext"); }, kLeave},
      {"Prior", [](MasterSession& m, TItemEdit& f) { m.t().click(f, "btnPrior"); }, kLeave},
  };
  for (const Typing& typing : typings) {
    // The header's own moves are off while it is in edit: only its Refresh, Goto and close
    // are ways off it.
    for (const W& way : ways) {
      if (typing.where == "header" && (way.name == "Next" || way.name == "Prior")) continue;
      for (const int answer : {ui::mrNo, ui::mrYes}) {
        SCOPED_TRACE(typing.where + ", " + way.name + (answer == ui::mrYes ? ", Yes" : ", No"));
        TItemEdit* f = s->open<TItemEdit>("ItemEdit");
        ASSERT_NE(f, nullptr);
        s->t().run([&] { f->GotoItem("B2"); });
        ASSERT_EQ(f->Code(), "B2");
        typing.type(*s, *f);
        const std::size_t asked = s->t().dialogs().size();
        way.go(*s, *f);
        ASSERT_GT(s->t().dialogs().size(), asked);
        EXPECT_EQ(s->t().lastDialog().text, way.question);
        ASSERT_TRUE(s->answer(answer));
        EXPECT_EQ(s->count(typing.stored), 1) << "never saved unasked";
        if (answer == ui::mrNo) {
          EXPECT_FALSE(f->closed());
          EXPECT_EQ(f->Code(), "B2");
          // This one call has to report typing in the header, the units and the barcodes alike.
          EXPECT_TRUE(f->HoldsTypedChanges()) << "No keeps the typing";
          // Drops the typing wherever it is, so all three kinds of edit end the same way and Close
          // asks nothing more.
          s->t().run([&] { f->DropTypedChanges(); });
          s->t().click(*f, "btnClose");
          ASSERT_TRUE(f->closed());
          continue;
        }
        if (std::string(way.question) == kClose) {
          EXPECT_TRUE(f->closed());
          continue;
        }
        // Refresh stays on B2 here, unlike the parties editor, which goes to its first record.
        // Goto by code and Next both end on C3.
        const std::string at = way.name == "Prior" ? "A1" : way.name == "Refresh" ? "B2" : "C3";
        EXPECT_EQ(f->Code(), at);
        EXPECT_FALSE(f->HoldsTypedChanges());
        // Closes without a question, because Yes has dropped the typing in the lists as well as in
        // the header.
        s->t().click(*f, "btnClose");
        EXPECT_TRUE(f->closed());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ItemLeave, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

}  // namespace
}  // namespace masterstest
