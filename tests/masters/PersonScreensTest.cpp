// Sales representatives and drivers: their own checks (number, target, rate), the name
// search, the opener's rights, the delete of one named on a document, and a failing
// duplicate count that refuses the save.
#include <gtest/gtest.h>

#include "MasterSession.h"
#include "masters/CommEdit.h"
#include "masters/DriverEdit.h"
#include "platform/db/Dataset.h"

namespace masterstest {
namespace {

class Representatives : public ::testing::Test {
 protected:
  // The names serve the search test: "ab" is the start of "abc", and "Sami" shares no beginning
  // with them. The highest number is 3.
  void SetUp() override {
    s.exec(
        "Insert Into Commissary (Comm_id, Comm_name, Amount, Rate) Values (1, 'ab', 0, 0), (2, 'abc', 0, 0),"
        " (3, 'Sami', 0, 0)");
    f = s.open<TCommEdit>("CommEdit");
    ASSERT_NE(f, nullptr);
    s.takeMessages();
  }
  // A new representative with these values, saved; the messages shown.
  std::vector<std::string> save(const std::string& name, const std::string& amount, const std::string& rate,
                                const std::string& number = "") {
    // A new row that is already open is reused, so a test may set a field on it first and then
    // call save.
    if (!f->Data().IsEditing()) s.t().click(*f, "btnAdd");
    // An empty number leaves the box untouched, and the screen chooses the number itself.
    if (!number.empty()) s.t().setText(*f, "xComm_id", number);
    s.t().setText(*f, "xComm_name", name);
    // Amount and rate go straight into the fields; number and name are typed in their boxes.
    s.t().run([&] {
      f->F("Amount").setAsString(amount);
      f->F("Rate").setAsString(rate);
    });
    s.t().click(*f, "btnSave");
    return s.takeMessages();
  }
  MasterSession s;
  TCommEdit* f = nullptr;
};

TEST_F(Representatives, TargetAndRateAreChecked) {
  // Rates of 0 and 100 are both accepted, while 100.01 and -1 fall just outside and are refused. A
  // target of 0 is allowed, but -0.5 is not.
  struct Case {
    const char* amount;
    const char* rate;
    const char* refusal;  // "" when saved
  } cases[] = {{"0", "100", ""},
               {"5000", "0", ""},
               {"0", "100.01", "Incorrect [Rate]."},
               {"0", "-1", "Incorrect [Rate]."},
               {"-0.5", "10", "Incorrect [Amount]."}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.amount) + " / " + c.rate);
    const std::string name = "Rep " + std::to_string(++n);
    const auto shown = save(name, c.amount, c.rate);
    if (*c.refusal) {
      EXPECT_EQ(shown, std::vector<std::string>{c.refusal});
      // A refused row stays open for correction, so it is cancelled before the next case.
      EXPECT_EQ(f->Data().State(), db::DatasetState::Insert);
      s.t().click(*f, "btnCancel");
    } else {
      EXPECT_TRUE(shown.empty());
    }
    // Numbered names make each case's row findable: one row when saved, none when refused.
    EXPECT_EQ(s.count("Select Count(*) From Commissary Where Comm_name = ?", {name}), *c.refusal ? 0 : 1);
  }
}

TEST_F(Representatives, NumbersTypedOrLeftToTheScreen) {
  EXPECT_TRUE(save("Free", "0", "0", "20").empty());
  EXPECT_EQ(s.scalar("Select Comm_id From Commissary Where Comm_name = 'Free'").AsInteger(), 20);
  // The next number is one above the highest, 20 + 1 = 21; the free numbers from 4 to 19 are not
  // filled.
  EXPECT_TRUE(save("Next", "0", "0").empty());
  EXPECT_EQ(s.scalar("Select Comm_id From Commissary Where Comm_name = 'Next'").AsInteger(), 21);
  // Number 3 is Sami's.
  EXPECT_EQ(save("Taken", "0", "0", "3"), std::vector<std::string>{"Duplicate commissary number."});
  s.t().click(*f, "btnCancel");
  s.t().click(*f, "btnAdd");
  // Set before save is called, which finds the new row open and, given no number, leaves the -2 in
  // place.
  s.t().run([&] { f->F("Comm_id").setAsInteger(-2); });
  EXPECT_EQ(save("Below", "0", "0"), std::vector<std::string>{"Incorrect commissary number."});
  s.t().click(*f, "btnCancel");
  // The name is spaces alone, which counts as no name.
  EXPECT_EQ(save("   ", "0", "0"), std::vector<std::string>{"Incorrect name."});
}

TEST_F(Representatives, ADuplicateNameIsAnInformationAndSavesNothing) {
  s.t().setText(*f, "xComm_name", "Sami");
  s.t().click(*f, "btnSave");
  // Read from the last dialog because takeMessages returns the texts without their kind.
  EXPECT_EQ(s.t().lastDialog().kind, "info");
  EXPECT_EQ(s.t().lastDialog().text, "Duplicated name.");
  EXPECT_EQ(f->Data().State(), db::DatasetState::Insert);
  EXPECT_EQ(s.count("Select Count(*) From Commissary Where Comm_name = 'Sami'"), 1);
}

TEST_F(Representatives, TheNameSearchIsExactUnlessTheTextHoldsAStar) {
  s.t().click(*f, "btnCancel");  // after a cancel the last representative shows
  ASSERT_EQ(f->CurrentId(), 3);
  struct Case {
    // "ab" must stop at 1 and not take "abc" for a match; "ab*" fits both and goes to the first.
    // "a" has no star and equals no name, so it finds nothing. "SAMI" finds "Sami": capitals don't
    // matter.
    const char* text;
    int at;  // 0: no match
  } cases[] = {{"ab", 1}, {"abc", 2}, {"ab*", 1}, {"*c", 2}, {"a", 0}, {"SAMI", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each search starts from 3, so a failed one can be seen to leave the screen where it was.
    s.t().run([&] { f->Data().Locate("Comm_id", db::Value(3)); });
    s.t().click(*f, "btnGoto");
    ASSERT_EQ(s.t().lastDialog().text, "Comm. name");
    // The search text is given as the answer to the prompt that the button opened.
    ASSERT_TRUE(s.answer(ui::mrOk, c.text));
    const auto shown = s.takeMessages();
    if (c.at) {
      EXPECT_EQ(f->CurrentId(), c.at);
    } else {
      EXPECT_EQ(shown.back(), "No matching record for the given name.");
      EXPECT_EQ(f->CurrentId(), 3);
    }
  }
}

TEST_F(Representatives, OneNamedOnAnOfferOrADocumentStaysAndAnUnusedOneGoesWithoutAQuestion) {
  // Representative 1 is named on an offer and 2 on a document, which leaves 3 unused.
  s.exec("Insert Into Offers_a (Store_id, Trans_id, User_id, Comm_id) Values (1, 1, 2, 1)");
  s.exec("Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Comm_id) Values (1, 7, 1, 20240105, 2)");
  for (const auto& [id, usedBy] : {std::pair<int, const char*>{1, "sales offers"},
                                    {2, "documents (invoices, returns, transfers, bookings)"}}) {
    // The init-capture gives the lambda its own copy of the structured binding, which not every
    // compiler lets a lambda capture by reference.
    s.t().run([&, id = id] { f->Data().Locate("Comm_id", db::Value(id)); });
    s.t().click(*f, "btnDel");
    EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Can't delete this record because it is currently deployed. "
                                                         "It is used by the " +
                                                         std::string(usedBy) + "."});
  }
  s.t().run([&] { f->Data().Locate("Comm_id", db::Value(3)); });
  s.t().click(*f, "btnDel");
  // The loop's takeMessages cleared the earlier dialogs, so an empty list means that this delete
  // showed neither a question nor a message.
  EXPECT_TRUE(s.t().dialogs().empty());
  EXPECT_EQ(s.count("Select Count(*) From Commissary"), 2);
}

// Print calls a procedure by its name. None is registered under that name here, so the message
// shows which one was asked for.
TEST_F(Representatives, PrintAsksForTheListPrint) {
  s.t().click(*f, "btnPrint");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"The specified procedure [PrintRep405] not registered."});
}

TEST(RepresentativesOpener, AsksNoOpenRightButTheDataRights) {
  // The first flag is off and the screen opens all the same, unlike the drivers' screen below; the
  // third is off too, and that refuses the change.
  MasterSession s(Engine::Sqlite, {.rights = {Right("Comm_Edit", false, true, false, true)}});
  s.exec("Insert Into Commissary (Comm_id, Comm_name) Values (1, 'ab')");
  TCommEdit* f = s.open<TCommEdit>("CommEdit");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(s.takeMessages().empty());
  // Leaves the new row for the stored one, so the typing that follows is an edit and not part of
  // an addition.
  s.t().click(*f, "btnCancel");
  s.t().setText(*f, "xComm_name", "changed");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"You do not have permission to do this task"});
}

// A representative screen whose duplicate count fails, as a broken statement would.
class TFailingCountCommEdit : public TCommEdit {
 protected:
  // Statements that mention the name column get a condition on a column that does not exist, so
  // the database rejects them. Added at the end with And, it relies on the statement closing with
  // a Where clause; other statements pass unchanged.
  db::Value GuardValue(const std::string& sql, const db::Params& params) override {
    if (sql.find("Comm_name") != std::string::npos)
      return TCommEdit::GuardValue(sql + " And No_such_column = 1", params);
    return TCommEdit::GuardValue(sql, params);
  }
};

TEST(RepresentativesSave, AFailingDuplicateCountRefusesSayingNothingWasSaved) {
  MasterSession s;
  // Shown directly, because the registered opener would create the ordinary screen and not this
  // subclass.
  s.t().run([] { ui::FormInstance<TFailingCountCommEdit>().Show(); });
  auto* f = s.form<TFailingCountCommEdit>();
  ASSERT_NE(f, nullptr);
  s.t().setText(*f, "xComm_name", "New");
  s.t().click(*f, "btnSave");
  const auto shown = s.takeMessages();
  // One message and no more: the failed check must stop the save, not let it go on to another
  // refusal.
  ASSERT_EQ(shown.size(), 1u);
  // The database's reason and the statement go to the log only.
  EXPECT_EQ(shown[0], "The data could not be saved: the database refused it. The details are in the program's log.");
  EXPECT_EQ(s.count("Select Count(*) From Commissary"), 0);
  // The typed row is still open, so the user's entry is not lost.
  EXPECT_EQ(f->Data().State(), db::DatasetState::Insert);
}

TEST(Drivers, WithoutTheOpenRightTheScreenDoesNotOpen) {
  // The first flag alone is off; the other three don't make up for it.
  MasterSession s(Engine::Sqlite, {.rights = {Right("Driver_Edit", false, true, true, true)}});
  EXPECT_EQ(s.open<TDriverEdit>("DriverEdit"), nullptr);
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"You do not have permission to do this task"});
}

// Driver 4 is both the highest number, so the new driver becomes 5, and the one named on a
// document, so the delete is refused.
TEST(Drivers, OneNamedOnASaleStaysWithItsNumberAndNewOnesTakeTheNextNumber) {
  MasterSession s;
  s.exec("Insert Into Drivers (Driver_id, Driver_name) Values (4, 'Hany')");
  s.exec("Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Driver_id) Values (1, 7, 1, 20240105, 4)");
  TDriverEdit* f = s.open<TDriverEdit>("DriverEdit");
  ASSERT_NE(f, nullptr);
  // No Add is clicked first: the opener has already left the screen on a new row.
  s.t().setText(*f, "xDriver_name", "Karim");
  s.t().setText(*f, "xRemarks", "night shift");
  s.t().click(*f, "btnSave");
  EXPECT_TRUE(s.takeMessages().empty());
  EXPECT_EQ(
      s.scalar("Select Driver_id From Drivers Where Driver_name = 'Karim' And Remarks = 'night shift'").AsInteger(), 5);
  s.t().run([&] { ASSERT_TRUE(f->Data().Locate("Driver_id", db::Value(4))); });
  // A number that documents refer to is locked as soon as the row is reached, before any delete is
  // tried.
  EXPECT_TRUE(f->F("Driver_id").ReadOnly);
  s.t().click(*f, "btnDel");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"Can't delete this record because it is currently deployed. It "
                                                       "is used by the documents (invoices, returns, transfers, "
                                                       "bookings)."});
  s.t().click(*f, "btnPrint");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"The specified procedure [PrintRep427] not registered."});
}

}  // namespace
}  // namespace masterstest
