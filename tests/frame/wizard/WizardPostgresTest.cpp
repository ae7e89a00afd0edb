// The wizard on the PostgreSQL pages: the server and its login, new and existing databases,
// and the migration of an SQLite file into a new database.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "foundation/library/LetterCode.h"
#include "foundation/migration/Migration.h"
#include "foundation/migration/MigrationFixtures.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/SessionConnection.h"
#include "frame/security/PasswordHash.h"
#include "frame/wizard/WizardGate.h"
#include "frame/wizard/WizardSession.h"
#include "platform/db/Open.h"
#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/PageControl.h"

namespace {

namespace fs = std::filesystem;
using schematest::PgDsn;
using schematest::UniqueName;
using wizardtest::WizardSession;

// Fixture for tests against a live PostgreSQL server. A test registers each database it may create
// in made, drives the wizard through w, and checks the outcome both in the settings files and by
// connecting to the server itself. The helpers connect independently of the wizard, so they see
// what the server really holds rather than what the form reports.
class WizardPostgres : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is. server is
    // then null, which does no harm because made is empty and the loop there never dereferences
    // it.
    if (PgDsn().empty()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    server = std::make_unique<schema::TMMConnectionSettings>(schematest::PgServerSettings(w.dir()));
  }
  void TearDown() override {
    // Runs after a failed assertion too, so an aborted test still gives back its databases. A name
    // may be listed although its database was never made or is already gone, so the drop is also
    // called for absent ones.
    for (const auto& name : made) schema::DropPostgresDatabase(*server, name);
  }
  bool DatabaseExists(const std::string& name) {
    // Connects to the maintenance database "postgres", because the database asked about may not
    // exist and could not be connected to. The name goes in as a parameter, not as SQL text.
    auto c = db::OpenPostgres(schema::GetSQLConnectionStr(server->ServerName, server->SQLUsr, "", "postgres", true));
    return c->query("SELECT COUNT(*) FROM pg_database WHERE datname = ?", {name}).scalar().AsInteger() > 0;
  }
  // A command outside any transaction, as CREATE DATABASE needs: "" when done, else why.
  std::string ServerCommand(const std::string& sql) {
    const std::string info = schema::GetSQLConnectionStr(server->ServerName, server->SQLUsr, "", "postgres", true);
    // Uses libpq directly: PQexec commits a lone statement by itself. Pass one statement per call,
    // since several in one string would share an implicit transaction, which CREATE DATABASE
    // refuses.
    PGconn* pg = PQconnectdb(info.c_str());
    std::string error;
    if (PQstatus(pg) != CONNECTION_OK) {
      error = PQerrorMessage(pg);
    } else {
      PGresult* r = PQexec(pg, sql.c_str());
      // The message belongs to the result, so it is copied into error before PQclear frees it.
      if (PQresultStatus(r) != PGRES_COMMAND_OK) error = PQresultErrorMessage(r);
      PQclear(r);
    }
    // Needed on the failed path as well: PQconnectdb returns an object to be freed even when the
    // connection was refused.
    PQfinish(pg);
    return error;
  }
  // Opens the wizard and goes through the server page with the test server's login.
  TSelectNewConnectionForm& ToDatabasePage() {
    // EXPECT is used throughout because ASSERT returns without a value, which a function returning
    // a reference cannot do. A missing form therefore has to throw, which ends the test as failed
    // instead of dereferencing null.
    EXPECT_TRUE(w.Show());
    TSelectNewConnectionForm* f = w.Wizard();
    if (!f) throw std::runtime_error("the wizard did not open");
    // Nothing is chosen on the first page, and its default leads to the PostgreSQL server page.
    // The file-based route needs RAccess to be set first.
    EXPECT_TRUE(w.t->click(*f, "btnNext").ok());
    EXPECT_TRUE(w.t->change(*f, "rbUserLogin", "true").ok());
    EXPECT_TRUE(w.t->setText(*f, "CbSqlServersList", server->ServerName).ok());
    // ePassword is left untouched, so the test server must admit this user without a password
    // being typed.
    EXPECT_TRUE(w.t->setText(*f, "eUserName", server->SQLUsr).ok());
    EXPECT_TRUE(w.t->click(*f, "btnNext").ok());
    // This Next is where the login is tried. Step goes from 2 to 3 only when it succeeds;
    // otherwise the message printed here carries the server's reason.
    EXPECT_EQ(f->Step, 3) << w.LastMessage();
    return *f;
  }

  // Each test gets a new fixture and so its own temporary folder and settings files. It is
  // declared first because SetUp builds server from its folder.
  WizardSession w;
  std::unique_ptr<schema::TMMConnectionSettings> server;
  // Names to drop at the end. Add a name before the step that creates it where possible, so that a
  // failure in between leaves nothing on the server.
  std::vector<std::string> made;
};

TEST_F(WizardPostgres, TheServerPageProposesTheLocalServerAndAWrongLoginStaysOnIt) {
  ASSERT_TRUE(w.Show());
  auto& f = *w.Wizard();
  ASSERT_TRUE(w.t->click(f, "btnNext").ok());
  EXPECT_TRUE(f.Page_2->TabVisible);
  EXPECT_EQ(f.CbSqlServersList->Text, "localhost");
  EXPECT_TRUE(f.rbWinAuth->Checked);
  // The login fields are open only while rbUserLogin is chosen; integrated security, the default,
  // takes no name.
  EXPECT_FALSE(f.eUserName->Enabled);
  ASSERT_TRUE(w.t->change(f, "rbUserLogin", "true").ok());
  EXPECT_TRUE(f.eUserName->Enabled);
  EXPECT_TRUE(f.ePassword->Enabled);

  ASSERT_TRUE(w.t->click(f, "btnNext").ok());
  EXPECT_EQ(w.LastMessage(), "Please Select PostgreSQL Server.");  // a login needs its name
  ASSERT_TRUE(w.t->setText(f, "CbSqlServersList", server->ServerName).ok());
  ASSERT_TRUE(w.t->setText(f, "eUserName", "nobody_here").ok());
  ASSERT_TRUE(w.t->click(f, "btnNext").ok());
  // The server's reason follows the message.
  EXPECT_EQ(w.LastMessage().rfind("Invalid user name or password\n", 0), 0u) << w.LastMessage();
  EXPECT_NE(w.LastMessage().find("nobody_here"), std::string::npos) << w.LastMessage();
  EXPECT_EQ(f.Step, 2);
  EXPECT_TRUE(f.Page_2->TabVisible);
  // The user name is still filled in from the step before, so this time the empty server name
  // alone brings the same message.
  ASSERT_TRUE(w.t->setText(f, "CbSqlServersList", "").ok());
  ASSERT_TRUE(w.t->click(f, "btnNext").ok());
  EXPECT_EQ(w.LastMessage(), "Please Select PostgreSQL Server.");
}

TEST_F(WizardPostgres, CreatesANewDatabaseAndStoresItAsTheDataSource) {
  auto& f = ToDatabasePage();
  EXPECT_TRUE(f.rbNewDB->Checked);
  EXPECT_FALSE(f.rbAttachDB->Visible);
  // Finish checks one thing at a time and stops at the first failure: description, then name, then
  // whether the name is taken. Each click below supplies what the last message asked for and
  // expects the next one.
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "Please Fill The Database Description.");
  ASSERT_TRUE(w.t->setText(f, "XDBDesc", "Main shop").ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "Please Fill The Database Name.");
  ASSERT_TRUE(w.t->setText(f, "xNewDBName", "postgres").ok());  // exists on every server
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(),
            "A database of this name already exists on the server and holds data. Choose another name, or choose it "
            "under \"Choose Existed Database\".");

  const std::string name = UniqueName("wiz");
  made.push_back(name);
  ASSERT_TRUE(w.t->setText(f, "xNewDBName", name).ok());
  // LastMessage returns the newest message still kept, so without this the refusal above would be
  // read again and "" could not show that Finish passed silently.
  w.ClearMessages();
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "");
  EXPECT_EQ(w.Result(), ui::mrOk);
  EXPECT_EQ(w.DataSource(), name);
  EXPECT_EQ(w.DatabaseIni(name, "Engine"), "2");
  EXPECT_EQ(w.DatabaseIni(name, "Description"), "Main shop");
  // The server name is stored in letter code, not as plain text. If the encoding fails, "?" stands
  // in and the comparison fails.
  EXPECT_EQ(w.DatabaseIni(name, "ServerName"), StrToLetterHex(server->ServerName).value_or("?"));
  EXPECT_EQ(w.DatabaseIni(name, "DataPath"), "<none>");
  EXPECT_TRUE(UsableDataSourceExists(w.dir()));
  // With a usable database configured, the same session is no longer offered the wizard.
  EXPECT_FALSE(w.Show());
}

// A creation killed after the server made the database but before its tables were committed
// left an empty database under the typed name (as earlier versions did): it is told apart
// from a database that holds data, and the same name then makes the database in its place.
TEST_F(WizardPostgres, AnEmptyDatabaseLeftByACutOffCreationIsMadeAgainUnderItsName) {
  const std::string name = UniqueName("cut");
  made.push_back(name);
  {
    // Made with a bare server command rather than the program's own creation, so it has no tables.
    // The quotes keep the name exactly as written, as PostgreSQL would otherwise fold it to lower
    // case.
    ASSERT_EQ(ServerCommand("CREATE DATABASE \"" + name + "\""), "");
  }
  auto& f = ToDatabasePage();
  ASSERT_TRUE(w.t->setText(f, "XDBDesc", "After the kill").ok());
  ASSERT_TRUE(w.t->change(f, "rbExistedDB", "true").ok());
  // Sends the change event with the text as the browser would. The name is pasted into the JSON
  // unescaped, so it must hold no quotes or backslashes.
  ASSERT_TRUE(w.t->event(f, "ExistingSQLDbName", "change", "{\"text\":\"" + name + "\"}").ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "This database is empty: its creation never finished. Make it again under the same name "
                             "with \"Create New Database\".");

  // The form stayed open after the refusal and keeps its description, so only the choice and the
  // name change.
  ASSERT_TRUE(w.t->change(f, "rbNewDB", "true").ok());
  ASSERT_TRUE(w.t->setText(f, "xNewDBName", name).ok());
  w.ClearMessages();
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "");
  EXPECT_EQ(w.Result(), ui::mrOk);
  EXPECT_EQ(w.DataSource(), name);
  auto conn = db::OpenPostgres(schema::GetSQLConnectionStr(server->ServerName, server->SQLUsr, "", name, true));
  ASSERT_TRUE(conn->isOpen());
  // The empty database had no tables, so passing this check shows that the schema was really built
  // and that the old database was not merely registered.
  EXPECT_TRUE(schema::ValidateApplicationDatabase(*conn));
  EXPECT_EQ(conn->query("SELECT COUNT(*) FROM secUsers").scalar().AsInteger(), 2) << "its first group and user";
  conn->close();
  // Nothing of the working name stays behind.
  EXPECT_FALSE(DatabaseExists(name + "__creating"));
}

// A creation cut off at any point leaves nothing under the database's name: it is built under
// a working name, which the next creation of the name clears first.
TEST_F(WizardPostgres, ACreationKilledHalfWayLeavesTheNameFree) {
  const std::string name = UniqueName("half");
  made.push_back(name);
  // Both names are listed, so whichever step fails, neither the final nor the working database
  // stays on the server.
  made.push_back(name + "__creating");
  {
    // What a kill during the script leaves: the working database, empty.
    ASSERT_EQ(ServerCommand("CREATE DATABASE \"" + name + "__creating\""), "");
  }
  EXPECT_FALSE(DatabaseExists(name));
  // Works on a copy, so the shared settings keep no database name for the helpers and the
  // teardown.
  auto s = *server;
  s.DatabaseName = name;
  // Calls the creation directly, without the wizard. It must get past the leftover "__creating"
  // database, whose name it needs itself, and leave only the final name behind.
  const schema::Outcome o = schema::CreateNewPostgresDatabase(s, true);
  ASSERT_TRUE(o.ok) << o.english;
  EXPECT_TRUE(DatabaseExists(name));
  EXPECT_FALSE(DatabaseExists(name + "__creating"));
}

// A move into PostgreSQL whose program was killed as it wrote a table left the new database's
// empty schema under the name. "Choose Existed Database" says so and how to go on; the move
// done again under the same name completes and the database is then chosen; "Create New
// Database" also takes such a name.
TEST_F(WizardPostgres, AMoveCutOffIsDoneAgainUnderTheSameName) {
  const std::string source = migrationtest::NewKestrumFile(w.dir(), "Old");
  // Row 901 is the marker: finding "Box" under this id in the new database later shows that the
  // data was moved and not just the tables.
  migrationtest::SqliteExec(source, "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (901, 'علبة', 'Box')");
  const std::string moved = UniqueName("recut"), created = UniqueName("recreate");
  made.push_back(moved);
  made.push_back(created);
  // Two databases are cut off the same way because each is recovered by a different route: moved
  // by repeating the move, created by making a new database over it.
  for (const std::string& name : {moved, created}) {
    auto s = *server;
    s.DatabaseName = name;
    // The move runs in a child process, so the kill does not end the test program. Should the
    // callback never reach the kill, the child exits with 0 and KilledBySignal fails the test.
    EXPECT_EXIT(
        {
          migration::MigrateAccessToSQL(source, s, {}, [](const std::string&, int tableNo, int, int64_t) {
            // SIGKILL cannot be caught: no destructor, rollback or cleanup of the migration runs,
            // just as in a real kill. Only what the server had committed by then remains.
            if (tableNo == 19) std::raise(SIGKILL);
          });
          std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    // The rest of the test means something only if the cut-off move did leave a database under its
    // final name.
    ASSERT_TRUE(DatabaseExists(name));
  }

  auto& f = ToDatabasePage();
  ASSERT_TRUE(w.t->setText(f, "XDBDesc", "Moved shop").ok());
  ASSERT_TRUE(w.t->change(f, "rbExistedDB", "true").ok());
  ASSERT_TRUE(w.t->event(f, "ExistingSQLDbName", "change", "{\"text\":\"" + moved + "\"}").ok());
  // The leftover has tables but no data, so the message differs from the one for a database
  // without tables: it sends the user back to the move, not to a new creation.
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "The move into this database was cut off before it finished: it holds none of the moved "
                             "data. Do the move again under the same name with \"Migration existed SQLite DB to "
                             "PostgreSQL DB\".");
  // The refused choice must not have been stored as the data source.
  EXPECT_EQ(w.DataSource(), "<none>");

  ASSERT_TRUE(w.t->change(f, "rbMigrationAccess", "true").ok());
  ASSERT_TRUE(w.t->setText(f, "MigrationDBAccessName", source).ok());
  ASSERT_TRUE(w.t->setText(f, "MigrationAccessAdminPassword", "old admin pw").ok());
  ASSERT_TRUE(w.t->setText(f, "MigrationSQLDBName", moved).ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "Migration process completed\nTo work in the new database \"" + moved +
                                 "\", choose it under \"Choose Existed Database\" and press \"Finish\".");
  {
    // Read over a fresh connection, so the row is seen only if the repeated move committed it.
    auto c = db::OpenPostgres(schema::GetSQLConnectionStr(server->ServerName, server->SQLUsr, "", moved, true));
    EXPECT_EQ(c->query("SELECT Name_e FROM LUnit WHERE Item_id = 901").scalar().AsString(), "Box");
  }

  // The finished move left the wizard open, so the same form goes on to the second cut-off
  // database, this time replacing it with a new one.
  ASSERT_TRUE(w.t->change(f, "rbNewDB", "true").ok());
  ASSERT_TRUE(w.t->setText(f, "xNewDBName", created).ok());
  w.ClearMessages();
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "");
  EXPECT_EQ(w.Result(), ui::mrOk);
  EXPECT_EQ(w.DataSource(), created);
}

TEST_F(WizardPostgres, RegistersAnExistingDatabaseOnlyWhenItIsListedAndAKestrumDatabase) {
  const std::string name = UniqueName("exist");
  auto s = *server;
  s.DatabaseName = name;
  // A real Kestrum database is made before the wizard opens, to stand beside the server's other
  // databases in the list.
  ASSERT_TRUE(schema::CreateNewPostgresDatabase(s, true).ok);
  made.push_back(name);

  auto& f = ToDatabasePage();
  ASSERT_TRUE(w.t->setText(f, "XDBDesc", "Existing").ok());
  ASSERT_TRUE(w.t->change(f, "rbExistedDB", "true").ok());
  bool listed = false;
  for (const auto& item : f.ExistingSQLDbName->Items) listed |= item.text == name;
  EXPECT_TRUE(listed);
  // From here the refusals come in order: nothing chosen, a name the server does not have, and a
  // database that exists but is not Kestrum's. Only the last choice below passes all three.
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "Please Specify the Database.");
  ASSERT_TRUE(w.t->event(f, "ExistingSQLDbName", "change", R"({"text":"no_such_db"})").ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "The Specified Database doesn't Exist.");
  // The server's own maintenance database is listed but is no Kestrum database.
  ASSERT_TRUE(w.t->event(f, "ExistingSQLDbName", "change", R"({"text":"postgres"})").ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "Error While Attaching Database.");
  // None of the three refusals may leave a trace in the main settings file.
  EXPECT_EQ(w.DataSource(), "<none>");

  ASSERT_TRUE(w.t->event(f, "ExistingSQLDbName", "change", "{\"text\":\"" + name + "\"}").ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.Result(), ui::mrOk);
  EXPECT_EQ(w.DataSource(), name);
  EXPECT_EQ(w.DatabaseIni(name, "Description"), "Existing");
}

TEST_F(WizardPostgres, MigratesAnSqliteFileAndTheNewDatabaseIsThenChosen) {
  const std::string source = migrationtest::NewKestrumFile(w.dir(), "Old");
  migrationtest::SqliteExec(source, "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (901, 'علبة', 'Box')");
  const std::string name = UniqueName("moved");
  made.push_back(name);

  auto& f = ToDatabasePage();
  ASSERT_TRUE(w.t->setText(f, "XDBDesc", "Moved shop").ok());
  ASSERT_TRUE(w.t->change(f, "rbMigrationAccess", "true").ok());
  ASSERT_TRUE(w.t->setText(f, "MigrationDBAccessName", source).ok());
  ASSERT_TRUE(w.t->change(f, "cbAdimUsername", "true").ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "Please Fill The Database Path.");  // the ticked user name is empty
  ASSERT_TRUE(w.t->setText(f, "MAccessAdminUserName", "Admin").ok());
  // Everything but the password is now valid, so the refusal can come only from the password
  // check.
  ASSERT_TRUE(w.t->setText(f, "MigrationAccessAdminPassword", "not it").ok());
  ASSERT_TRUE(w.t->setText(f, "MigrationSQLDBName", name).ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "Invalid Admin Password.");
  // The password is checked before anything is created on the server.
  EXPECT_FALSE(DatabaseExists(name));

  // The form keeps its other fields after a refusal, so correcting the password is enough.
  ASSERT_TRUE(w.t->setText(f, "MigrationAccessAdminPassword", "old admin pw").ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage(), "Migration process completed\nTo work in the new database \"" + name +
                                 "\", choose it under \"Choose Existed Database\" and press \"Finish\".");
  // A finished move neither closes the wizard nor selects the new database; that takes the
  // separate choice made below.
  EXPECT_FALSE(f.closed());
  EXPECT_EQ(w.DataSource(), "<none>");
  ASSERT_TRUE(DatabaseExists(name));

  ASSERT_TRUE(w.t->change(f, "rbExistedDB", "true").ok());
  ASSERT_TRUE(w.t->event(f, "ExistingSQLDbName", "change", "{\"text\":\"" + name + "\"}").ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.Result(), ui::mrOk);
  EXPECT_EQ(w.DataSource(), name);
  auto s = *server;
  s.DatabaseName = name;
  auto c = db::OpenPostgres(schema::GetSQLConnectionStr(s.ServerName, s.SQLUsr, "", name, true));
  EXPECT_EQ(c->query("SELECT Name_e FROM LUnit WHERE Item_id = 901").scalar().AsString(), "Box");
}

// The password check of the migration against a source of this program's schema (its
// users in secUsers, the administrator "Admin"): unticked, the typed password is that of
// "Admin"; ticked, that of the named user, who must administer. A password that passes
// reaches the next check (the new database's name, left blank here), so nothing is made.
TEST_F(WizardPostgres, TheAdminPasswordConfirmsOnlyTheSourcesAdministrator) {
  const std::string source = migrationtest::NewKestrumFile(w.dir(), "Old");
  // The clerk's hash is made from the very password typed below, so his refusal comes from his not
  // being an administrator and not from a wrong password.
  migrationtest::SqliteExec(source, "INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features) "
                                    "VALUES (7, 1, 'clerk', '" + HashPassword("clerk pw") + "', 47)");
  struct Case {
    const char* user;  // nullptr: "Admin User name" unticked
    const char* password;
    const char* message;
  };
  const char* refused = "Invalid Admin Password.";
  const char* accepted = "Please Fill The Database Name.";
  // The accepted message belongs to the next check, so it shows that the password passed. "admin"
  // is refused with the right password because the user name is compared with its case.
  const Case cases[] = {
      {nullptr, "", refused},          {nullptr, "wrong", refused},          {nullptr, "old admin pw", accepted},
      {"Admin", "", refused},          {"Admin", "wrong", refused},          {"Admin", "old admin pw", accepted},
      {"clerk", "clerk pw", refused},  {"Nobody", "old admin pw", refused},  {"admin", "old admin pw", refused},
  };
  auto& f = ToDatabasePage();
  ASSERT_TRUE(w.t->setText(f, "XDBDesc", "Checked").ok());
  ASSERT_TRUE(w.t->change(f, "rbMigrationAccess", "true").ok());
  // One form serves every case and keeps its values, so each round sets all the fields again,
  // including an empty user name when the box is unticked.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user ? c.user : "(unticked)") + " / " + c.password);
    // Several cases in a row expect the same text; without clearing, a click that showed nothing
    // would pass on the message of the case before.
    w.ClearMessages();
    ASSERT_TRUE(w.t->setText(f, "MigrationDBAccessName", source).ok());
    ASSERT_TRUE(w.t->change(f, "cbAdimUsername", c.user ? "true" : "false").ok());
    ASSERT_TRUE(w.t->setText(f, "MAccessAdminUserName", c.user ? c.user : "").ok());
    ASSERT_TRUE(w.t->setText(f, "MigrationAccessAdminPassword", c.password).ok());
    ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
    EXPECT_EQ(w.LastMessage(), c.message);
  }
  // Without a users table nobody is confirmed, a blank password least of all.
  migrationtest::SqliteExec(source, "DROP TABLE secUsers");
  // The source path and the blank database name stay as the loop above left them, so a password
  // wrongly accepted would show the other message.
  for (const char* typed : {"", "old admin pw"}) {
    w.ClearMessages();
    ASSERT_TRUE(w.t->change(f, "cbAdimUsername", "false").ok());
    ASSERT_TRUE(w.t->setText(f, "MigrationAccessAdminPassword", typed).ok());
    ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
    EXPECT_EQ(w.LastMessage(), refused) << typed;
  }
  EXPECT_EQ(w.DataSource(), "<none>");
}

// Integrated security logs in as the operating-system account; when the server has no
// role of that name the server's own words say so, under the message and in the log.
TEST_F(WizardPostgres, AFailedIntegratedLoginShowsTheServersReason) {
  const char* old = std::getenv("PGUSER");
  // Copied at once, because setenv may invalidate the pointer from getenv. Afterwards old serves
  // only to tell whether the variable was set.
  const std::string kept = old ? old : "";
  // libpq takes the user from PGUSER when the connection string names none, so this stands in for
  // an operating-system account without a role on the server.
  setenv("PGUSER", "no_such_role_here", 1);
  std::vector<std::string> logged;
  ui::SetLogSink([&logged](const std::string& line) { logged.push_back(line); });
  ASSERT_TRUE(w.Show());
  auto& f = *w.Wizard();
  ASSERT_TRUE(w.t->click(f, "btnNext").ok());
  EXPECT_TRUE(f.rbWinAuth->Checked);
  ASSERT_TRUE(w.t->setText(f, "CbSqlServersList", server->ServerName).ok());
  ASSERT_TRUE(w.t->click(f, "btnNext").ok());
  // The sink refers to the local vector, so it is taken out before that vector goes away.
  ui::SetLogSink({});
  // A variable that was not set is removed again rather than left empty, so later connections in
  // this process see the environment as it was.
  if (old) setenv("PGUSER", kept.c_str(), 1); else unsetenv("PGUSER");
  const std::string shown = w.LastMessage();
  // rfind with position 0 can match only at the start, so a result of 0 means that the text begins
  // with this line.
  EXPECT_EQ(shown.rfind("No connection authority to the server.\n", 0), 0u) << shown;
  EXPECT_NE(shown.find("role \"no_such_role_here\" does not exist"), std::string::npos) << shown;
  EXPECT_EQ(f.Step, 2);
  bool inLog = false;
  for (const auto& line : logged) inLog |= line.find("role \"no_such_role_here\" does not exist") != std::string::npos;
  EXPECT_TRUE(inLog);
}

TEST_F(WizardPostgres, AFailingMigrationLeavesNoDatabaseAndNoDataSource) {
  const std::string source = migrationtest::NewKestrumFile(w.dir(), "Old");
  {
    // Every table gets rows first, so the damaged one has data to lose. The block closes the
    // connection before the file is corrupted.
    auto c = db::OpenSqlite(source);
    migrationtest::FillEveryTable(*c);
  }
  migrationtest::CorruptTable(source, "Items");
  const std::string name = UniqueName("broken");
  // Listed although no database should remain, in case the cleanup tested here does not happen.
  made.push_back(name);

  auto& f = ToDatabasePage();
  ASSERT_TRUE(w.t->setText(f, "XDBDesc", "Broken").ok());
  ASSERT_TRUE(w.t->change(f, "rbMigrationAccess", "true").ok());
  ASSERT_TRUE(w.t->setText(f, "MigrationDBAccessName", source).ok());
  ASSERT_TRUE(w.t->setText(f, "MigrationAccessAdminPassword", "old admin pw").ok());
  ASSERT_TRUE(w.t->setText(f, "MigrationSQLDBName", name).ok());
  ASSERT_TRUE(w.t->click(f, "btnFinish").ok());
  EXPECT_EQ(w.LastMessage().rfind("Error While Converting Database, Migrated Data will be deleted.", 0), 0u)
      << w.LastMessage();
  EXPECT_FALSE(DatabaseExists(name));
  EXPECT_EQ(w.DataSource(), "<none>");
  // Not even the file is created: the settings are left untouched by a move that failed.
  EXPECT_FALSE(fs::exists(w.dir() + "Database.ini"));
  // The wizard stays open, so the user can correct the input and try again.
  EXPECT_FALSE(f.closed());
}

}  // namespace
