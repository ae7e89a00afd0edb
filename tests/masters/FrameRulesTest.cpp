// The rules every master editor shares, run across the screens that have them: opening
// without the Add right, duplicate tests only for new or changed values, the in-use
// guard before any question, the id read-only while used, deletes of unused rows, the
// name pair filled from the other name, and answers that come after the user changed.
#include <gtest/gtest.h>

#include <functional>

#include "MasterSession.h"
#include "TestScreens.h"
#include "masters/CommEdit.h"
#include "masters/CustClasses.h"
#include "masters/DriverEdit.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"

namespace masterstest {
namespace {

// Runs the shared rules as table-driven tests. Screens() describes each editor by its table,
// fields, refusal text and callbacks, and four of the tests loop over it with a new session per
// screen. A round seeds the rows, marks one as used where needed, opens the screen, drops the
// opening messages, moves with Goto, acts, and then compares messages and row counts. The tests
// rely on ids 1 to 3 and on their names, so a screen added to the list must seed the same pattern.
// The last two tests have their own small case lists.
constexpr const char* kNoPermission = "You do not have permission to do this task";

// One editor as the tests see it. Table and field names are joined into SQL text as they are, so
// they must be plain identifiers.
struct Screen {
  const char* what;
  // The name under which the session's rights are given, passed to Right().
  std::string key;
  std::string table, idField, nameField;
  bool recordEditor;  // a record editor that starts a new row when opened
  bool asksBeforeDelete;
  std::string inUseText;
  std::function<void(MasterSession&)> seed;  // rows 1 and 2, both named "Same" plus row 3 "Other"
  // Writes a row in another table that names this id, which is what makes the record count as
  // used. It must lead to the refusal in inUseText.
  std::function<void(MasterSession&, int id)> use;
  std::function<masters::TMasterForm*(MasterSession&)> open;
};

// Writes one document that names the record in the given column. The column is joined into the
// statement because a name cannot be bound, while the values are bound. The document number is 100
// + id, so id 2 gives document 102 and different ids do not collide.
void useOnSale(MasterSession& s, const char* column, int id) {
  s.exec(std::string("Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, ") + column +
             ") Values (1, 7, ?, 20240105, ?)",
         {100 + id, id});
}

const std::vector<Screen>& Screens() {
  // Built once, at the first call, and kept for the whole run, so the returned reference stays
  // valid. The lambdas capture nothing and get their session as an argument, so no state passes
  // from one test to the next.
  static const std::vector<Screen> screens = {
      {"representatives", "Comm_Edit", "Commissary", "Comm_id", "Comm_name", true, false,
       "Can't delete this record because it is currently deployed. It is used by the documents (invoices, returns, "
       "transfers, bookings).",
       [](MasterSession& s) {
         // Written by SQL and not through the screen, whose duplicate test would refuse the second
         // "Same".
         s.exec("Insert Into Commissary (Comm_id, Comm_name) Values (1, 'Same'), (2, 'Same'), (3, 'Other')");
       },
       [](MasterSession& s, int id) { useOnSale(s, "Comm_id", id); },
       [](MasterSession& s) -> masters::TMasterForm* { return s.open<TCommEdit>("CommEdit"); }},
      {"drivers", "Driver_Edit", "Drivers", "Driver_id", "Driver_name", true, false,
       "Can't delete this record because it is currently deployed. It is used by the documents (invoices, returns, "
       "transfers, bookings).",
       [](MasterSession& s) {
         s.exec("Insert Into Drivers (Driver_id, Driver_name) Values (1, 'Same'), (2, 'Same'), (3, 'Other')");
       },
       [](MasterSession& s, int id) { useOnSale(s, "Driver_id", id); },
       [](MasterSession& s) -> masters::TMasterForm* { return s.open<TDriverEdit>("DriverEdit"); }},
      {"parties (code and name pair)", "Test_Party_Edit", "Test_Parties", "Party_id", "Party_name", true, true,
       // A table the schema gives no title is named as it is.
       "Can't delete this record because it is already deployed. It is used by the Test_Party_Uses.",
       [](MasterSession& s) {
         // The tables of this screen are made here, so this has to come before the insert and
         // before the screen opens.
         CreateTestTables(s);
         s.exec(
             "Insert Into Test_Parties Values (1, 'P1', 'Same', 'A', 1), (2, 'P2', 'Same', 'B', 1),"
             " (3, 'P3', 'Other', 'C', 1)");
       },
       [](MasterSession& s, int id) { s.exec("Insert Into Test_Party_Uses Values (?)", {id}); },
       [](MasterSession& s) -> masters::TMasterForm* { return OpenParties(s); }},
      {"customer classes (list editor)", "Cust_Classes", "Cust_class", "Class_id", "Name_a", false, false,
       "Can't delete this record because it is already deployed. It is used by the customers.",
       [](MasterSession& s) {
         // Only Name_a is shared; Name_e differs in each row, so the pair is not a full duplicate.
         s.exec(
             "Insert Into Cust_class (Class_id, Name_a, Name_e, Disc) Values (1, 'Same', 'A', 5),"
             " (2, 'Same', 'B', 5), (3, 'Other', 'C', 5)");
       },
       [](MasterSession& s, int id) {
         // The customer gets id 50 + class id, so class 2 is used by customer 52.
         s.exec(
             "Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Class_id)"
             " Values (?, 'C', 'c', 'c', ?)",
             {50 + id, id});
       },
       [](MasterSession& s) -> masters::TMasterForm* { return s.open<TCustClasses>("CustClasses"); }},
  };
  return screens;
}

// Moves the screen to the row with this id (an untouched new row is dropped).
void Goto(MasterSession& s, masters::TMasterForm& f, int id) {
  // The assertion leaves only the lambda when the row is missing; the calling test carries on and
  // fails at its own checks.
  s.t().run([&] { ASSERT_TRUE(f.Data().Locate(f.Table.idField, db::Value(id))); });
}

TEST(MasterFrame, WithoutTheAddRightARecordEditorOpensOnItsFirstRow) {
  for (const Screen& sc : Screens()) {
    // The list editor starts no row when it opens, so the missing right would not show at that
    // moment.
    if (!sc.recordEditor) continue;
    SCOPED_TRACE(sc.what);
    // The flags after the key begin with open and add, and the last one is delete; here add alone
    // is withheld.
    MasterSession s(Engine::Sqlite, {.rights = {Right(sc.key, true, false, true, true)}});
    sc.seed(s);
    masters::TMasterForm* f = sc.open(s);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{kNoPermission});
    EXPECT_EQ(f->Data().State(), db::DatasetState::Browse);
    // With no new row allowed, the editor falls back to the record with the lowest id, in browse
    // state.
    EXPECT_EQ(f->CurrentId(), 1);
    EXPECT_TRUE(f->ToolButton("btnDel")->Enabled);
    EXPECT_FALSE(f->ToolButton("btnSave")->Enabled);
    // The right is asked again at the button, so the same refusal appears a second time.
    s.t().click(*f, "btnAdd");
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{kNoPermission});
    EXPECT_EQ(f->Data().State(), db::DatasetState::Browse);
  }
}

TEST(MasterFrame, DuplicateTestsRunOnlyForNewOrChangedValues) {
  for (const Screen& sc : Screens()) {
    SCOPED_TRACE(sc.what);
    MasterSession s;
    sc.seed(s);
    masters::TMasterForm* f = sc.open(s);
    ASSERT_NE(f, nullptr);
    s.takeMessages();
    // Row 1 shares its name with row 2: saved unchanged, or with the same name typed
    // again, it meets no duplicate test.
    Goto(s, *f, 1);
    s.t().run([&] {
      // The field is written although its value stays the same. The duplicate test must therefore
      // compare with the stored value, since going by the write alone would refuse this save
      // because of row 2.
      f->Data().Edit();
      f->F(sc.nameField).setAsString("Same");
    });
    s.t().click(*f, "btnSave");
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{});
    EXPECT_EQ(f->Data().State(), db::DatasetState::Browse);
    // Row 3 renamed to a name in use (the list editor does not test names).
    Goto(s, *f, 3);
    s.t().run([&] {
      f->Data().Edit();
      f->F(sc.nameField).setAsString("Same");
    });
    s.t().click(*f, "btnSave");
    const auto shown = s.takeMessages();
    if (sc.table == "Cust_class") {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(f->Data().State(), db::DatasetState::Edit) << "refused: still in edit with the typed name";
      // Row 3 still has its old name in the table, so the refusal came before the write.
      EXPECT_EQ(s.count("Select Count(*) From " + sc.table + " Where " + sc.nameField + " = 'Other'"), 1);
    }
  }
}

TEST(MasterFrame, ARowInUseIsRefusedBeforeAnyQuestionAndItsIdIsReadOnly) {
  for (const Screen& sc : Screens()) {
    SCOPED_TRACE(sc.what);
    MasterSession s;
    sc.seed(s);
    // The use is written before the screen opens, so the id must be read-only as soon as row 2 is
    // reached.
    sc.use(s, 2);
    masters::TMasterForm* f = sc.open(s);
    ASSERT_NE(f, nullptr);
    s.takeMessages();
    Goto(s, *f, 2);
    EXPECT_TRUE(f->F(sc.idField).ReadOnly);
    s.t().click(*f, "btnDel");
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{sc.inUseText});
    EXPECT_TRUE(s.t().openDialogs().empty()) << "no question after the refusal";
    EXPECT_EQ(s.count("Select Count(*) From " + sc.table), 3);
    // An unused row: its id can be changed, and it goes (after Yes where the screen asks).
    Goto(s, *f, 3);
    EXPECT_FALSE(f->F(sc.idField).ReadOnly);
    s.t().click(*f, "btnDel");
    // Where the screen does not ask, the row is already gone after the click; otherwise it has to
    // stay until the Yes.
    if (sc.asksBeforeDelete) {
      EXPECT_EQ(s.t().lastDialog().kind, "confirm");
      EXPECT_EQ(s.count("Select Count(*) From " + sc.table), 3) << "nothing goes before the answer";
      ASSERT_TRUE(s.answer(ui::mrYes));
    }
    EXPECT_TRUE(s.t().openDialogs().empty());
    EXPECT_EQ(s.count("Select Count(*) From " + sc.table + " Where " + sc.idField + " = 3"), 0);
    // Three rows less the deleted row 3; the used row 2 is still among the two left.
    EXPECT_EQ(s.count("Select Count(*) From " + sc.table), 2);
  }
}

TEST(MasterFrame, WithoutTheDeleteRightNothingGoes) {
  for (const Screen& sc : Screens()) {
    SCOPED_TRACE(sc.what);
    // Everything but delete is granted, and row 3 is not in use, so the missing right is the only
    // ground for the refusal.
    MasterSession s(Engine::Sqlite, {.rights = {Right(sc.key, true, true, true, false)}});
    sc.seed(s);
    masters::TMasterForm* f = sc.open(s);
    ASSERT_NE(f, nullptr);
    s.takeMessages();
    Goto(s, *f, 3);
    s.t().click(*f, "btnDel");
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{kNoPermission});
    EXPECT_EQ(s.count("Select Count(*) From " + sc.table), 3);
  }
}

TEST(MasterFrame, ANameLeftBlankTakesTheOtherName) {
  struct Case {
    const char* what;
    std::function<masters::TMasterForm*(MasterSession&)> open;
    std::string table, nameA, nameE;
  };
  const Case cases[] = {
      {"customer classes",
       [](MasterSession& s) -> masters::TMasterForm* { return s.open<TCustClasses>("CustClasses"); }, "Cust_class",
       "Name_a", "Name_e"},
      {"parties",
       [](MasterSession& s) -> masters::TMasterForm* {
         CreateTestTables(s);
         return OpenParties(s);
       },
       "Test_Parties", "Party_name", "Party_nameE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs in both directions: first only the English name is typed and the other must follow,
    // then the reverse. Each direction has its own session, so a count of 1 can only be the row
    // just saved.
    for (const bool englishOnly : {true, false}) {
      MasterSession s;
      masters::TMasterForm* f = c.open(s);
      ASSERT_NE(f, nullptr);
      s.t().run([&] {
        // A record editor opens with a new row already started, the list editor does not; Insert
        // is called just for the latter, so that no second row is begun.
        if (!f->Data().IsEditing()) f->Data().Insert();
        f->F(englishOnly ? c.nameE : c.nameA).setAsString("Cold Chain");
      });
      s.t().click(*f, "btnSave");
      EXPECT_EQ(s.takeMessages(), std::vector<std::string>{});
      EXPECT_EQ(s.count("Select Count(*) From " + c.table + " Where " + c.nameA + " = 'Cold Chain' And " + c.nameE +
                        " = 'Cold Chain'"),
                1);
    }
  }
}

// A question or a prompt answered after another user logged in on the same browser does
// nothing; the same answer from the user who asked acts.
TEST(MasterFrame, AnswersAfterTheUserChangedDoNothing) {
  struct Case {
    const char* what;
    std::function<void(MasterSession&, TTestPartyEdit&)> ask;  // leaves a question or prompt open
    std::function<void(MasterSession&)> answer;
    // Tells from the data or the screen whether the answer took effect.
    std::function<bool(MasterSession&, TTestPartyEdit&)> acted;
  };
  const Case cases[] = {
      {"delete question",
       [](MasterSession& s, TTestPartyEdit& f) {
         // Goes to row 3 because the matching check looks for just that row to be gone.
         Goto(s, f, 3);
         s.t().click(f, "btnDel");
       },
       [](MasterSession& s) { s.answer(ui::mrYes); },
       [](MasterSession& s, TTestPartyEdit&) {
         return s.count("Select Count(*) From Test_Parties Where Party_id = 3") == 0;
       }},
      {"search prompt",
       [](MasterSession& s, TTestPartyEdit& f) {
         // Starts on row 1, so that standing on row 3 afterwards can only come from the answered
         // search.
         Goto(s, f, 1);
         s.t().run([&] { f.Search(f.Searches[0]); });
       },
       [](MasterSession& s) { s.answer(ui::mrOk, "P3"); },
       [](MasterSession&, TTestPartyEdit& f) { return f.CurrentId() == 3; }},
  };
  for (const Case& c : cases) {
    // 2 is the user the session starts with, so no change is made for it and the answer must act.
    // With 0 and 4 the user changes first and the answer must do nothing.
    for (const int userAtAnswer : {0, 4, 2}) {
      SCOPED_TRACE(std::string(c.what) + ", user at the answer " + std::to_string(userAtAnswer));
      MasterSession s;
      CreateTestTables(s);
      s.exec("Insert Into Test_Parties Values (1, 'P1', 'أ', 'A', 1), (3, 'P3', 'ج', 'C', 1)");
      TTestPartyEdit* f = OpenParties(s);
      ASSERT_NE(f, nullptr);
      c.ask(s, *f);
      // The order matters: the question is already open when the user changes, and the answer
      // comes last.
      if (userAtAnswer != 2) s.changeUser(userAtAnswer);
      c.answer(s);
      EXPECT_EQ(c.acted(s, *f), userAtAnswer == 2);
    }
  }
}

}  // namespace
}  // namespace masterstest
