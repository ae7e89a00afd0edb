// The wizard on the SQLite page: new, existing and migrated file databases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "foundation/migration/MigrationFixtures.h"
#include "foundation/schema/SessionConnection.h"
#include "frame/wizard/WizardGate.h"
#include "frame/wizard/WizardSession.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/Open.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/PageControl.h"
#include "support/Patience.h"

namespace {

namespace fs = std::filesystem;
using wizardtest::WizardSession;

// Opens the wizard and goes to the SQLite page.
TSelectNewConnectionForm& ToSqlitePage(WizardSession& w) {
  EXPECT_TRUE(w.Show());
  TSelectNewConnectionForm* f = w.Wizard();
  // A reference cannot stand for a missing form, so a wizard that did not open ends the test here
  // by an exception. The ASSERT macros cannot serve in this helper, because they return without a
  // value.
  if (!f) throw std::runtime_error("the wizard did not open");
  EXPECT_TRUE(w.t->change(*f, "RAccess", "true").ok());
  EXPECT_TRUE(w.t->click(*f, "btnNext").ok());
  return *f;
}

// Follows the new-database choice to its end: refused names, an accepted one, the file, its entry
// in the settings, the stored data source, and last a wizard that no longer opens.
TEST(WizardSqlite, CreatesANewDatabaseAndStoresItAsTheDataSource) {
  WizardSession w;
  auto& f = ToSqlitePage(w);
  // Step counts how far the user has come, not which page is shown: step 2 is Page_4 for SQLite,
  // while Page_2 stays hidden.
  EXPECT_EQ(f.Step, 2);
  EXPECT_TRUE(f.Page_4->TabVisible);
  EXPECT_FALSE(f.Page_2->TabVisible);
  EXPECT_TRUE(f.btnFinish->Visible);
  EXPECT_FALSE(f.btnNext->Visible);
  // A name with a blank (or an Arabic letter) is refused whole, naming the box, and stays as
  // typed to be mended; Finish refuses it too and makes nothing. "_" is taken.
  for (const char* typed : {"Shop 1", "صيدلية"}) {
    SCOPED_TRACE(typed);
    w.ClearMessages();
    // The reply of setText is left unchecked here, unlike for the accepted name below. The refusal
    // is judged by the message and by the text that stays in the box.
    w.t->setText(f, "xNewDBName_A", typed);
    EXPECT_EQ(w.LastMessage(), std::string("Database Name: takes Latin letters, digits, _ and - only, without spaces. ('") +
                                   typed + "')");
    EXPECT_EQ(f.xNewDBName_A->Text, typed);
    w.ClearMessages();
    // ok() tells that the click was handled, not that Finish went through. A refusal is read from
    // the message and from the form still being open, so the tests check those separately.
    ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
    EXPECT_EQ(w.LastMessage(), std::string("Database Name still shows '") + typed +
                                   "', which was refused: type a value it takes, or press Escape to give up the change.");
    EXPECT_FALSE(f.closed());
  }
  EXPECT_FALSE(fs::exists(w.dir() + "Shop 1.db"));
  w.ClearMessages();
  ASSERT_TRUE(w.t->setText(f, "xNewDBName_A", "Shop_1").ok());
  EXPECT_EQ(f.xNewDBName_A->Text, "Shop_1");
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());

  // The messages were cleared before the good name was typed, so an empty last message means that
  // neither the typing nor Finish showed a box.
  EXPECT_EQ(w.LastMessage(), "");
  EXPECT_EQ(w.Result(), ui::mrOk);
  EXPECT_TRUE(f.closed());
  const std::string file = w.dir() + "Shop_1.db";
  ASSERT_TRUE(fs::exists(file));
  // The settings are looked up under the database's name. DataPath holds the folder alone, without
  // "Shop_1.db", and the description is filled in although the test types none.
  EXPECT_EQ(w.DatabaseIni("Shop_1", "Engine"), "1");
  EXPECT_EQ(w.DatabaseIni("Shop_1", "DataPath"), w.dir());
  EXPECT_EQ(w.DatabaseIni("Shop_1", "Description"), "KorvelDB");
  EXPECT_EQ(w.DataSource(), "Shop_1");
  // The first user has no fixed password: the first login sets one.
  auto c = db::OpenSqlite(file);
  EXPECT_TRUE(schema::ValidateApplicationDatabase(*c));
  const auto admin = c->query("SELECT User_pass FROM secUsers WHERE User_name = 'Admin'");
  // This must be an ASSERT: the next line reads rows[0], which does not exist if the query found
  // no Admin.
  ASSERT_EQ(admin.size(), 1u);
  EXPECT_TRUE(admin.rows[0][0].isNull() || admin.rows[0][0].AsString().empty());

  // A usable database exists now: the wizard is never offered again.
  EXPECT_TRUE(UsableDataSourceExists(w.dir()));
  // Once a usable database is registered, Show reports false and makes no form, so callers must be
  // ready for Wizard() to give null.
  EXPECT_FALSE(w.Show());
  EXPECT_EQ(w.Wizard(), nullptr);
}

// Runs a table of bad inputs through one open wizard. Each case ends in its own message with the
// form still open, and only after the last case does the test look for anything stored or created.
TEST(WizardSqlite, EveryCheckOfThePageShowsItsMessageAndStoresNothing) {
  WizardSession w;
  // Taken.db plays two parts: its name is in the way of a new database called "Taken", and its
  // contents make a readable source for the migration cases.
  const std::string existing = migrationtest::NewKestrumFile(w.dir(), "Taken");
  // Both files hold plain text and differ in their extension only, so the cases show that a file
  // named .db is refused for its contents just as a .txt file is.
  std::ofstream(w.dir() + "notes.db") << "not a database";
  std::ofstream(w.dir() + "notes.txt") << "not a database";
  struct Case {
    // The radio button to choose, then pairs of box name and text typed in the order given, then
    // the whole text of the expected message.
    const char* choice;
    std::vector<std::pair<const char*, std::string>> texts;
    std::string message;
  };
  // The cases also fix the order of the checks. With every migration box empty the new name is
  // asked for first; "Taken" and "gone.db" are reported although no password was typed, so the
  // file checks come before the password. The bare name "notes.txt" gives the attach error and not
  // the missing-file one, so a name without a folder is looked for in the wizard's own folder.
  const std::vector<Case> cases = {
      {"rbNewDB_A", {}, "Please Fill The Database Name."},
      {"rbNewDB_A", {{"xNewDBName_A", "Taken"}}, "File Already Exists."},
      {"rbExistedDB_A", {}, "Please Fill The Database Path."},
      {"rbExistedDB_A", {{"ExistedAccessDBName", "missing.db"}}, "The Specified File doesn't Exist."},
      {"rbExistedDB_A", {{"ExistedAccessDBName", w.dir() + "notes.db"}}, "Error While Attaching Database."},
      {"rbExistedDB_A", {{"ExistedAccessDBName", "notes.txt"}}, "Error While Attaching Database."},
      {"rbUpgradeAccessToAccess", {{"xNewDBName_A_2", "Fresh"}}, "Please Fill The SQLite Database Name."},
      {"rbUpgradeAccessToAccess", {}, "Please Fill The Database Name."},
      {"rbUpgradeAccessToAccess", {{"xNewDBName_A_2", "Taken"}, {"MigrationDBAccessName2", existing}},
       "File Already Exists."},
      {"rbUpgradeAccessToAccess", {{"xNewDBName_A_2", "Fresh"}, {"MigrationDBAccessName2", "gone.db"}},
       "The Specified File doesn't Exist."},
      // The source's built-in administrator "Admin" has another password.
      {"rbUpgradeAccessToAccess",
       {{"xNewDBName_A_2", "Fresh"}, {"MigrationDBAccessName2", existing}, {"MigrationAccessAdminPassword2", "x"}},
       "Invalid Admin Password."},
      // A blank password confirms nobody.
      {"rbUpgradeAccessToAccess", {{"xNewDBName_A_2", "Fresh"}, {"MigrationDBAccessName2", existing}},
       "Invalid Admin Password."},
      {"rbUpgradeAccessToAccess",
       {{"xNewDBName_A_2", "Fresh"}, {"MigrationDBAccessName2", w.dir() + "notes.db"},
        {"MigrationAccessAdminPassword2", "x"}},
       "The source database cannot be read.\n" + w.dir() + "notes.db"},
  };
  auto& f = ToSqlitePage(w);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message + " / " + c.choice);
    w.ClearMessages();
    // Switch away and back so the page starts clean for each case.
    ASSERT_TRUE(w.t->change(f, std::string(c.choice) == "rbNewDB_A" ? "rbExistedDB_A" : "rbNewDB_A", "true").ok());
    ASSERT_TRUE(w.t->change(f, c.choice, "true").ok());
    // The migration boxes are emptied by hand as well. The blank-password case follows one that
    // typed "x" and expects the same message, so a leftover "x" would let it pass without testing
    // a blank.
    if (std::string(c.choice) == "rbUpgradeAccessToAccess") {
      for (const char* name : {"xNewDBName_A_2", "MigrationDBAccessName2", "MigrationAccessAdminPassword2"})
        ASSERT_TRUE(w.t->setText(f, name, "").ok());
    }
    for (const auto& [name, text] : c.texts) ASSERT_TRUE(w.t->setText(f, name, text).ok()) << name;
    ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
    EXPECT_EQ(w.LastMessage(), c.message);
    EXPECT_FALSE(f.closed());
  }
  EXPECT_EQ(w.DataSource(), "<none>");
  EXPECT_FALSE(fs::exists(w.dir() + "Database.ini"));
  EXPECT_FALSE(fs::exists(w.dir() + "Fresh.db"));
  // The form never closed, so the result is still -1 and neither mrOk nor mrCancel.
  EXPECT_EQ(w.Result(), -1);
}

TEST(WizardSqlite, RegistersAnExistingDatabaseByItsFile) {
  WizardSession w;
  fs::create_directories(w.dir() + "data");
  // The file lies in a subfolder on purpose. In the wizard's own folder, a DataPath wrongly filled
  // with that folder would look right.
  migrationtest::NewKestrumFile(w.dir() + "data/", "Shop2");
  auto& f = ToSqlitePage(w);
  ASSERT_TRUE(w.t->change(f, "rbExistedDB_A", "true").ok());
  ASSERT_TRUE(w.t->setText(f, "XDBDesc_A", "Branch two").ok());
  ASSERT_TRUE(w.t->setText(f, "ExistedAccessDBName", w.dir() + "data/Shop2.db").ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "");
  EXPECT_EQ(w.Result(), ui::mrOk);
  EXPECT_EQ(w.DataSource(), "Shop2");
  EXPECT_EQ(w.DatabaseIni("Shop2", "DataPath"), w.dir() + "data/");
  EXPECT_EQ(w.DatabaseIni("Shop2", "Description"), "Branch two");
  EXPECT_TRUE(UsableDataSourceExists(w.dir()));
}

TEST(WizardSqlite, MigratesAnOlderFileIntoANewOneAndLeavesTheChoiceToTheUser) {
  WizardSession w;
  const std::string source = migrationtest::NewKestrumFile(w.dir(), "Old");
  // Adds a second user table whose user boss has the id -1, and a unit to look for after the move.
  // With sec_Users in the file it is the password of boss that Finish accepts below.
  migrationtest::SqliteExec(source,
                            "CREATE TABLE sec_Users (User_id INTEGER, User_name TEXT, User_pass TEXT);"
                            "INSERT INTO sec_Users VALUES (-1, 'boss', 'boss pw');"
                            "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (901, 'علبة', 'Box');");
  auto& f = ToSqlitePage(w);
  ASSERT_TRUE(w.t->change(f, "rbUpgradeAccessToAccess", "true").ok());
  ASSERT_TRUE(w.t->setText(f, "xNewDBName_A_2", "Moved").ok());
  ASSERT_TRUE(w.t->setText(f, "MigrationDBAccessName2", "Old.db").ok());
  ASSERT_TRUE(w.t->setText(f, "MigrationAccessAdminPassword2", "wrong").ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "Invalid Admin Password.");
  // A refused password must leave no trace of the target, or the retry below would be stopped by
  // "File Already Exists."
  EXPECT_FALSE(fs::exists(w.dir() + "Moved.db"));

  // Blanks around the password do not count, while the one inside does: " boss pw " matches the
  // stored 'boss pw'. The other boxes kept their text after the refusal, so only the password is
  // typed again.
  ASSERT_TRUE(w.t->setText(f, "MigrationAccessAdminPassword2", " boss pw ").ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  // The message says how the new database comes into use.
  EXPECT_EQ(w.LastMessage(), "Migration process completed\nTo work in the new database \"" + w.dir() +
                                 "Moved.db\", choose it under \"Choose Existed Database\" and press \"Finish\".");
  // Unlike creating or registering a database, a finished migration keeps the wizard open and
  // stores no data source.
  EXPECT_FALSE(f.closed());
  EXPECT_EQ(w.DataSource(), "<none>");
  auto c = db::OpenSqlite(w.dir() + "Moved.db");
  // Item 901 was put into the source by this test, so finding it here proves that rows were copied
  // and not just an empty schema made.
  EXPECT_EQ(c->query("SELECT Name_e FROM LUnit WHERE Item_id = 901").scalar().AsString(), "Box");
  std::ifstream log(w.dir() + "Dravik.LOG");
  std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("Migration process started"), std::string::npos);
  // The spelling is the one the log uses; the search needs it letter for letter.
  EXPECT_NE(text.find("Commiting completed"), std::string::npos);
}

// Finish is a key press, whose statements may take a moment only (here a millisecond); a
// pharmacy's ten thousand items take far longer to move. The move goes on under the long
// limit with its progress shown: the window opens on the first table and ends on the last of
// them, counting the rows of the long one, and every item arrives.
TEST(WizardSqlite, ABigPharmacyIsMovedPastAKeyPresssLimitWithItsProgressShown) {
  WizardSession w;
  const std::string source = migrationtest::NewKestrumFile(w.dir(), "Old");
  migrationtest::AddItems(source, 10000);
  auto& f = ToSqlitePage(w);
  ASSERT_TRUE(w.t->change(f, "rbUpgradeAccessToAccess", "true").ok());
  ASSERT_TRUE(w.t->setText(f, "xNewDBName_A_2", "Moved").ok());
  ASSERT_TRUE(w.t->setText(f, "MigrationDBAccessName2", "Old.db").ok());
  // The source has no sec_Users table here, so the password is the one of the Admin that the
  // fixture's file already holds.
  ASSERT_TRUE(w.t->setText(f, "MigrationAccessAdminPassword2", "old admin pw").ok());
  // The limit outlives this test, so the earlier value is kept and put back after the click.
  const auto before = db::EventAnswerLimit();
  db::SetEventAnswerLimit(testlimits::Patient(std::chrono::milliseconds(1)));
  // The outcome is held in a variable so that the limit is restored before ASSERT_TRUE can leave
  // the test. Otherwise a failure here would hand the tiny limit to the tests that follow.
  const bool clicked = w.t->click(f, "btnFinish").ok();
  db::SetEventAnswerLimit(before);
  ASSERT_TRUE(clicked);
  // rfind with position 0 looks at the start of the text only, so the result 0 means "begins
  // with". The rest of the message names the new file's path.
  EXPECT_EQ(w.LastMessage().rfind("Migration process completed\n", 0), 0u) << w.LastMessage();
  // The source is counted instead of expecting 10000, so items it may have held before AddItems do
  // not upset the comparison.
  const long long items = db::OpenSqlite(source)->query("SELECT COUNT(*) FROM Items").scalar().AsInteger();
  EXPECT_EQ(db::OpenSqlite(w.dir() + "Moved.db")->query("SELECT COUNT(*) FROM Items").scalar().AsInteger(), items);

  std::vector<nlohmann::json> shown;
  for (const auto& op : w.t->ops("progress")) shown.push_back(nlohmann::json::parse(op));
  // At least an opening, a last table and a closing message are needed. The check also keeps
  // front(), back() and size() - 2 below within the list.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.front()["caption"], "Moving the data into the new database");
  EXPECT_EQ(shown.front()["pos"], 1);
  EXPECT_EQ(shown.back()["done"], true) << "the window closes";
  // The very last message only closes the window, so the final table is reported by the one before
  // it.
  const nlohmann::json& last = shown[shown.size() - 2];
  EXPECT_EQ(last["pos"], last["max"]) << last.dump();
  // With a max of 12, say, the text must begin with "Table 12/". The slash ends the number, so
  // "Table 120/" would not pass.
  EXPECT_EQ(last["text"].get<std::string>().rfind("Table " + std::to_string(last["max"].get<int>()) + "/", 0), 0u)
      << last.dump();
}

// A source of this program's schema keeps its users in secUsers: only the password of its
// administrator "Admin" lets the file be copied; a blank or wrong one copies nothing.
TEST(WizardSqlite, OnlyTheSourceAdministratorsPasswordMigratesAFileOfTheSchema) {
  WizardSession w;
  const std::string source = migrationtest::NewKestrumFile(w.dir(), "Old");
  auto& f = ToSqlitePage(w);
  ASSERT_TRUE(w.t->change(f, "rbUpgradeAccessToAccess", "true").ok());
  ASSERT_TRUE(w.t->setText(f, "xNewDBName_A_2", "Moved").ok());
  ASSERT_TRUE(w.t->setText(f, "MigrationDBAccessName2", "Old.db").ok());
  // Nothing typed, blanks only, the beginning of the right password, and the right one in
  // capitals: the password must match whole and in its exact case.
  for (const char* typed : {"", "   ", "old admin", "OLD ADMIN PW"}) {
    SCOPED_TRACE(typed);
    w.ClearMessages();
    ASSERT_TRUE(w.t->setText(f, "MigrationAccessAdminPassword2", typed).ok());
    ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
    EXPECT_EQ(w.LastMessage(), "Invalid Admin Password.");
    EXPECT_FALSE(fs::exists(w.dir() + "Moved.db"));
  }
  // Four refusals in a row do not bar the fifth try, and the names typed before them are still in
  // their boxes.
  ASSERT_TRUE(w.t->setText(f, "MigrationAccessAdminPassword2", "old admin pw").ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage().rfind("Migration process completed\n", 0), 0u) << w.LastMessage();
  EXPECT_TRUE(fs::exists(w.dir() + "Moved.db"));
}

TEST(WizardSqlite, AFailingMigrationLeavesNoFileAndNoDataSource) {
  WizardSession w;
  const std::string source = migrationtest::NewKestrumFile(w.dir(), "Old");
  {
    // The inner scope closes the connection before the file is damaged, so the fill is finished
    // and no open handle is left on the file.
    auto c = db::OpenSqlite(source);
    migrationtest::FillEveryTable(*c);
  }
  // Only Items is damaged. The file still opens and its administrator is still accepted, so the
  // failure comes during the conversion, as the message below shows.
  migrationtest::CorruptTable(source, "Items");
  auto& f = ToSqlitePage(w);
  ASSERT_TRUE(w.t->change(f, "rbUpgradeAccessToAccess", "true").ok());
  ASSERT_TRUE(w.t->setText(f, "xNewDBName_A_2", "Moved").ok());
  ASSERT_TRUE(w.t->setText(f, "MigrationDBAccessName2", source).ok());
  ASSERT_TRUE(w.t->setText(f, "MigrationAccessAdminPassword2", "old admin pw").ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage().rfind("Error While Converting Database, Migrated Data will be deleted.", 0), 0u)
      << w.LastMessage();
  // The half-made target has to go, for a leftover would block another try under the same name.
  EXPECT_FALSE(fs::exists(w.dir() + "Moved.db"));
  EXPECT_EQ(w.DataSource(), "<none>");
  EXPECT_FALSE(fs::exists(w.dir() + "Database.ini"));
}

TEST(WizardSqlite, NavigationShowsOnlyTheCurrentPageAndCancelClosesWithCancel) {
  WizardSession w;
  // Opens the wizard directly instead of through ToSqlitePage, because the first page is examined
  // before leaving it.
  ASSERT_TRUE(w.Show());
  auto& f = *w.Wizard();
  EXPECT_EQ(f.Step, 1);
  EXPECT_TRUE(f.Page_1->TabVisible);
  EXPECT_FALSE(f.btnPrev->Enabled);
  EXPECT_FALSE(f.btnFinish->Visible);
  ASSERT_TRUE(w.t->change(f, "RAccess", "true").ok());
  ASSERT_TRUE(w.t->click(f, "btnNext").ok());
  EXPECT_TRUE(f.Page_4->TabVisible);
  EXPECT_EQ(f.xDBPath_A->Text, w.dir());
  // Delete and Backspace in a file field clear it whole (the "...." button would fill it).
  ASSERT_TRUE(w.t->change(f, "rbExistedDB_A", "true").ok());
  // This path need not exist: typing it is accepted, and only Finish looks for the file.
  ASSERT_TRUE(w.t->setText(f, "ExistedAccessDBName", "/data/Shop.db").ok());
  ASSERT_TRUE(w.t->key(f, "ExistedAccessDBName", "Backspace").ok());
  EXPECT_EQ(f.ExistedAccessDBName->Text, "");
  // Showing the wizard again while it is open brings the same one forward.
  EXPECT_TRUE(w.Show());
  // The same form with its step kept: a second Show must not start the user over from page 1.
  EXPECT_EQ(w.Wizard(), &f);
  EXPECT_EQ(f.Step, 2);
  ASSERT_TRUE(w.t->click(f, "btnPrev").ok());
  EXPECT_EQ(f.Step, 1);
  EXPECT_TRUE(f.Page_1->TabVisible);
  EXPECT_FALSE(f.Page_4->TabVisible);
  EXPECT_TRUE(f.btnNext->Visible);
  EXPECT_FALSE(f.btnFinish->Visible);
  ASSERT_TRUE(w.t->click(f, "btnCancel").ok());
  EXPECT_EQ(w.Result(), ui::mrCancel);
  EXPECT_TRUE(f.closed());
}

TEST(WizardSqlite, AnArabicSessionReadsTheMessagesInArabic) {
  WizardSession w(true, true);
  auto& f = ToSqlitePage(w);
  EXPECT_TRUE(f.RightToLeft);
  // No choice is made on the page, so Finish acts on the one it opens with, a new database, and
  // misses its name. This is the message that an English session shows as "Please Fill The
  // Database Name."
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "من فضلك قم بإدخال اسم قاعدة البيانات.");
}

TEST(WizardSqlite, AForgedFolderOrPageIsNotTaken) {
  WizardSession w;
  // The folder really exists, so a database wrongly directed there could be created and would be
  // found below.
  fs::create_directories(w.dir() + "elsewhere");
  ASSERT_TRUE(w.Show());
  auto& f = *w.Wizard();
  ASSERT_TRUE(w.t->change(f, "RAccess", "true").ok());
  ASSERT_TRUE(w.t->click(f, "btnNext").ok());
  // The folder fields are hidden; a message that writes one anyway changes nothing.
  w.t->setText(f, "xDBPath_A", w.dir() + "elsewhere/");
  // Switching the engine behind the page does not make this page finish another one.
  w.t->change(f, "rSQLServer", "true");
  ASSERT_TRUE(w.t->setText(f, "xNewDBName_A", "Here").ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.Result(), ui::mrOk) << w.LastMessage();
  EXPECT_TRUE(fs::exists(w.dir() + "Here.db"));
  EXPECT_FALSE(fs::exists(w.dir() + "elsewhere/Here.db"));
  // The engine stored is that of the page that was finished, although rSQLServer was switched on
  // before Finish.
  EXPECT_EQ(w.DatabaseIni("Here", "Engine"), "1");
}

}  // namespace
