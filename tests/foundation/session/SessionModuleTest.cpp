// The server module and the session module: port, folders, language per client, temporary
// names, and one unit of work per event on the session's connection.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/IniFile.h"
#include "foundation/library/LibraryPaths.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/session/UniServerModule.h"
#include "platform/db/Dataset.h"
#include "platform/db/Dialect.h"
#include "platform/ui/Abort.h"
#include "platform/ui/Form.h"
#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SessionManager.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/testing/TestSession.h"

namespace fs = std::filesystem;
using ui::testing::TestSession;

namespace {

// A fresh program folder per test.
class ProgramFolder : public ::testing::Test {
 protected:
  // The folder name combines the process id with the test name, so test processes running side by
  // side do not share one. A leftover folder is removed first, and the new one exists before the
  // library paths are pointed at it.
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("kestrum-session-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "files");
    // The closing slash matters: paths below are built by plain concatenation, such as start +
    // "kestrum.ini".
    start = dir.string() + "/";
    InitLibraryPaths(start + "kestrum");
    SetProgramDir(start);
    SetSessionLibraryPaths();
  }
  void TearDown() override {
    // The paths were set through free functions, not on an object of this fixture, so they are
    // cleared by hand.
    ClearLibraryPaths();
    fs::remove_all(dir);
  }
  // Builds the module the way a session asks for it and returns it as a shared_ptr<void>, which is
  // why tests cast module().get() back to TUniMainModule. The lambda keeps a pointer to the
  // fixture and reads start only when it is called.
  TestSession::ModuleFactory factory(const std::string& ip = "127.0.0.1") {
    return [this, ip](ui::Session& s) -> std::shared_ptr<void> {
      auto m = std::make_shared<TUniMainModule>(&s);
      m->Create(start, ip);
      return m;
    };
  }
  fs::path dir;
  std::string start;
};

TEST_F(ProgramFolder, PortIsReadAndWrittenBack) {
  InitLibraryPaths(start + "kestrum");  // before any session: the program's own ".ini"
  {
    // With no settings file yet, the constructor takes 8078 and also writes it to the file, as the
    // read two lines below shows.
    TUniServerModule m(start);
    EXPECT_EQ(m.Port, 8078);
    EXPECT_EQ(m.Title, "Dravik  System 6");
    EXPECT_EQ(IniFile(start + "kestrum.ini").ReadString("Port", "HTTP"), "8078");
    EXPECT_EQ(DataSnapHTTPPort.load(), 8078);
  }
  IniFile(start + "kestrum.ini").WriteString("Port", "HTTP", "9000");
  // A new module object is built for each check because the port is read during construction.
  EXPECT_EQ(TUniServerModule(start).Port, 9000);
  IniFile(start + "kestrum.ini").WriteString("Port", "HTTP", "ninety");
  EXPECT_EQ(TUniServerModule(start).Port, 8078) << "a broken value falls back to the default";
  EXPECT_EQ(TUniServerModule(start).filesDir(), start + "files/");
}

// The caps on sessions and connections come from section "Limits" of Kestrum.ini, the
// main settings file, even when the program file has another name (its own settings file
// holds only the port and HTTPS); what is not a whole number of zero or more keeps the
// default, and a silent socket is given at least a second.
TEST_F(ProgramFolder, LimitsAreReadFromTheMainSettingsFile) {
  InitLibraryPaths(start + "kestrum");  // before any session, as the program starts
  // Built before a "Limits" section exists, so its fields are the built-in defaults. Cases marked
  // -1 compare with these, and the test need not repeat the numbers.
  const TUniServerModule defaults(start);
  struct Case {
    const char* key;
    const char* value;
    // A pointer to member lets one table cover different fields; m.*c.field reads the one named by
    // the case.
    long long TUniServerModule::*field;
    long long expected;  // -1: the default
  };
  const std::vector<Case> cases = {
      {"Sessions", "40", &TUniServerModule::MaxSessions, 40},
      {"SessionsPerAddress", "0", &TUniServerModule::MaxSessionsPerAddress, 0},
      {"Sockets", "-5", &TUniServerModule::MaxSockets, -1},
      {"SocketsPerAddress", "12abc", &TUniServerModule::MaxSocketsPerAddress, -1},
      {"SilentSocketSeconds", "0", &TUniServerModule::SilentSocketSeconds, 1},
      {"SilentSocketSeconds", "25", &TUniServerModule::SilentSocketSeconds, 25},
      {"LoginFailuresPerAddress", "500", &TUniServerModule::LoginFailuresPerAddress, 500},
      {"LoginFailuresPerAddress", "many", &TUniServerModule::LoginFailuresPerAddress, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    // Each case starts without the file, so a key written by an earlier case cannot influence a
    // later one.
    fs::remove(start + "Kestrum.ini");
    IniFile(start + "Kestrum.ini").WriteString("Limits", c.key, c.value);
    const TUniServerModule m(start);
    // For example "-5" expects -1 and so must equal the default of MaxSockets, while "0" for
    // SessionsPerAddress is a valid value and stays 0.
    EXPECT_EQ(m.*c.field, c.expected < 0 ? defaults.*c.field : c.expected);
  }
  // The program's own file is not where they live.
  fs::remove(start + "Kestrum.ini");
  // This name differs from the main file's only in the case of its first letter, so the check
  // needs a file system that tells the two apart.
  IniFile(start + "kestrum.ini").WriteString("Limits", "Sessions", "40");
  EXPECT_EQ(TUniServerModule(start).MaxSessions, defaults.MaxSessions);
}

TEST_F(ProgramFolder, LanguageIsRememberedPerClientAddress) {
  // Written before the sessions are built, because the module picks its language while it is being
  // created. The key holds the client address followed by three zeros.
  IniFile(start + "Kestrum.ini").WriteString("Lang", "RTL_192.168.1.20_0_0_0", "1");
  TestSession arabic(factory("192.168.1.20"));
  TestSession english(factory("10.0.0.7"));
  auto* a = static_cast<TUniMainModule*>(arabic.session().module().get());
  auto* e = static_cast<TUniMainModule*>(english.session().module().get());
  EXPECT_TRUE(a->RTL);
  // The choice must reach the session as well as the module; each holds its own flag.
  EXPECT_TRUE(arabic.session().rtl());
  EXPECT_STREQ(a->siLangDispatcher1.ActiveLanguageName(), "Arabic");
  EXPECT_FALSE(e->RTL);
  EXPECT_EQ(e->LangKey1, "10.0.0.7");
  std::string key;
  // The key comes back through the last argument, built from the address and the three parts.
  e->LanguageKey("10.0.0.7", "0", "0", "0", key);
  EXPECT_EQ(key, "RTL_10.0.0.7_0_0_0");
  EXPECT_EQ(e->BiText("نعم", "Yes"), "Yes");
  EXPECT_EQ(a->BiText("نعم", "Yes"), "نعم");
}

TEST_F(ProgramFolder, SetLanguageStoresTheChoiceAndRestarts) {
  TestSession t(factory("10.0.0.7"));
  // Goes through run() so that UniMainModule() resolves to the module of this session.
  t.run([] { UniMainModule()->SetLanguage(true); });
  EXPECT_EQ(IniFile(start + "Kestrum.ini").ReadString("Lang", "RTL_10.0.0.7_0_0_0"), "1");
  EXPECT_EQ(t.ops("session.restart").size(), 1u);
  EXPECT_TRUE(t.session().ended());
  // The first session has ended, so only a new one from the same address can show that the stored
  // choice is picked up.
  TestSession next(factory("10.0.0.7"));
  EXPECT_TRUE(static_cast<TUniMainModule*>(next.session().module().get())->RTL);
}

TEST_F(ProgramFolder, FilesFolderComesFromDatabasePathIni) {
  struct Case {
    const char* value;
    std::string expected;
  } cases[] = {
      {nullptr, start + "files/"},
      {"data2", start + "data2/"},
      {"D:\\Data", "D:/Data/"},
      {"\\\\server\\share", "//server/share/"},
      {".\\mine", start + "mine/"},
      {"/srv/kestrum", "/srv/kestrum/"},
      {"..\\shared", dir.parent_path().string() + "/shared/"},
  };
  // Relative values are resolved against the program folder: ".\mine" becomes start + "mine/", and
  // "..\shared" lands beside the program folder. Drive, share and rooted paths stay absolute.
  // Backslashes turn into slashes and a closing slash is added.
  for (const auto& c : cases) {
    fs::remove(dir / "files" / "DatabasePath.ini");
    if (c.value) IniFile((dir / "files" / "DatabasePath.ini").string()).WriteString("path", "current", c.value);
    // A module can be created without a session; a new one is needed per case because the path is
    // worked out in Create.
    TUniMainModule m;
    m.Create(start, "");
    EXPECT_EQ(m.AppPath, c.expected) << (c.value ? c.value : "(no file)");
    // The data folder moves with the setting, the program folder does not.
    EXPECT_EQ(m.ExePath, start);
  }
  EXPECT_EQ(MainIniName(), start + "Kestrum.ini");
  EXPECT_EQ(LogFileName(), start + "Kestrum.LOG");
  EXPECT_EQ(ReportsDir(), start + "files/Reports/");
}

TEST_F(ProgramFolder, NewTempFileName) {
  TUniMainModule m;
  m.Create(start, "");
  // Shows that Create does not make the Temp folder, so its presence below is the work of
  // NewTempFileName.
  ASSERT_FALSE(fs::exists(m.AppPath + "Temp"));
  const std::string withPath = m.NewTempFileName(".zip", true);
  EXPECT_TRUE(fs::is_directory(m.AppPath + "Temp"));
  // The folder is escaped before it goes into the pattern, so a dot in it matches only a dot:
  // "a.b" becomes "a\.b". After "Temp/" come 32 upper-case hex digits and the extension.
  EXPECT_TRUE(std::regex_match(withPath, std::regex(std::regex_replace(m.AppPath, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                                                    "Temp/[0-9A-F]{32}\\.zip")))
      << withPath;
  // With false the result is the bare name, without folder or extension, although an extension was
  // passed.
  const std::string bare = m.NewTempFileName(".zip", false);
  EXPECT_TRUE(std::regex_match(bare, std::regex("[0-9A-F]{32}"))) << bare;
  EXPECT_NE(bare, m.NewTempFileName(".zip", false));
}

TEST_F(ProgramFolder, NewTempFileNameOfABrowserSessionIsInItsOwnFolder) {
  // Both sessions come from the same address, so only the session id can keep their folders apart.
  TestSession a(factory()), b(factory());
  std::string fa, fb;
  a.run([&] { fa = UniMainModule()->NewTempFileName(".pdf", true); });
  b.run([&] { fb = UniMainModule()->NewTempFileName(".pdf", true); });
  const std::string temp = start + "files/Temp/";
  const std::string dirA = temp + a.session().id() + "/", dirB = temp + b.session().id() + "/";
  // If the two ids were equal, the prefix checks below would prove nothing about separation.
  ASSERT_NE(dirA, dirB);
  EXPECT_EQ(fa.substr(0, dirA.size()), dirA) << fa;
  EXPECT_EQ(fb.substr(0, dirB.size()), dirB) << fb;
  EXPECT_TRUE(fs::is_directory(dirA));
  EXPECT_TRUE(std::regex_match(fa.substr(dirA.size()), std::regex("[0-9A-F]{32}\\.pdf"))) << fa;
}

TEST_F(ProgramFolder, FormatSettingsBeforeLogin) {
  TUniMainModule m;
  m.Create(start, "");
  // Read right after Create with no user logged in. The time patterns are already set, but the
  // date pattern is empty and its separator is the zero character, so code running this early
  // cannot rely on them for dates.
  TFormatSettings f = FormatSettings();
  EXPECT_EQ(f.ShortTimeFormat, "HH:mm");
  EXPECT_EQ(f.LongDateFormat, "hh:mm tt");
  EXPECT_EQ(f.ShortDateFormat, "");
  EXPECT_EQ(f.DateSeparator, '\0');
}

TEST_F(ProgramFolder, ConnectDataSnapReadsItsSettings) {
  IniFile(start + "Kestrum.ini").WriteValues("MainstockConnection", {{"TCP", "211"}, {"HTTP", "8080"}, {"Host", "hq"}, {"Type", "1"}});
  TestSession t(factory());
  // Starts as true so that the false checked below must come from the call.
  bool result = true;
  t.run([&] { result = UniMainModule()->ConnectDataSnap(true); });
  auto* m = static_cast<TUniMainModule*>(t.session().module().get());
  // The two ports are globals shared by the whole process, whereas host and type are kept in the
  // module of the session.
  EXPECT_EQ(DataSnapTCPPort.load(), 211);
  EXPECT_EQ(DataSnapHTTPPort.load(), 8080);
  EXPECT_EQ(m->DataSnapHost, "hq");
  EXPECT_EQ(m->DataSnapType, 1);
  EXPECT_FALSE(result) << "without a remote-method client the link cannot open";
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the reason after it open.
  EXPECT_EQ(t.lastDialog().text.rfind("Can't connect to  server due to the following error:\r\n", 0), 0u);
  std::vector<std::string> params;
  // The connector is static and holds a reference to the local params, so it must be replaced
  // before this test returns.
  TUniMainModule::SetDataSnapConnector(
      [&](TUniMainModule&, const std::vector<std::string>& lines) { params = lines; });
  t.run([&] { result = UniMainModule()->ConnectDataSnap(true); });
  EXPECT_TRUE(result);
  // The lines are built from the settings just read; the TCP port 211 is passed on, not the HTTP
  // port 8080.
  EXPECT_EQ(params, (std::vector<std::string>{"CommunicationProtocol=tcp/ip", "Port=211", "HostName=hq"}));
  // A connector that cannot open the link: false, with its reason after the prefix.
  TUniMainModule::SetDataSnapConnector([](TUniMainModule&, const std::vector<std::string>&) {
    throw std::runtime_error("refused by hq");
  });
  // The result is still true from the previous call, so a false here is new.
  t.run([&] { result = UniMainModule()->ConnectDataSnap(true); });
  // Being static, the connector would otherwise stay in place for the tests that follow.
  TUniMainModule::SetDataSnapConnector(nullptr);
  EXPECT_FALSE(result);
  EXPECT_EQ(t.lastDialog().text, "Can't connect to  server due to the following error:\r\nrefused by hq");
}

TEST_F(ProgramFolder, LinkSettingsThatAreNotWholeNumbersCountAsTheirDefaults) {
  // These are the fallbacks, so they must be set before the settings are read: "80x" gives 8077
  // and "9a" gives 8078. The type "1.5" falls back to 0.
  SetDataSnapPorts({8077, 8078});
  IniFile(start + "Kestrum.ini")
      .WriteValues("MainstockConnection", {{"TCP", "80x"}, {"HTTP", "9a"}, {"Type", "1.5"}, {"Host", "hq"}});
  TUniMainModule m;
  m.Create(start, "");
  const TDataSnapSettings s = ReadDataSnapSettings("MainstockConnection");
  EXPECT_EQ(s.TCP, 8077);
  EXPECT_EQ(s.HTTP, 8078);
  EXPECT_EQ(s.Type, 0);
  EXPECT_EQ(s.Host, "hq");
  EXPECT_EQ(s.Path, "");
}

// A screen that writes a row and then refuses.
class TWriter : public ui::Form {
 public:
  // The buttons write 1, 2 and 3, so the rows left in the table tell which events were committed.
  TWriter() {
    setName("Writer");
    add<ui::Button>("btnSave").OnClick = [] { UniMainModule()->Conn->Exec("INSERT INTO t (v) VALUES (1)"); };
    add<ui::Button>("btnSaveRefuse").OnClick = [] {
      UniMainModule()->Conn->Exec("INSERT INTO t (v) VALUES (2)");
      ui::ShowMessage(ui::MsgKind::Error, "refused");
      // Abort ends the event after the message has been shown, and adds no message of its own.
      throw ui::Abort{};
    };
    add<ui::Button>("btnSaveThrow").OnClick = [] {
      UniMainModule()->Conn->Exec("INSERT INTO t (v) VALUES (3)");
      throw std::runtime_error("boom");
    };
  }
};

TEST_F(ProgramFolder, OneEventIsOneUnitOfWorkOnTheSessionConnection) {
  ui::SessionManager manager;
  InstallSessionModule(manager, start);
  TestSession t(factory());
  // The test session is built from its own factory rather than by the manager, so the unit of work
  // installed in the manager has to be handed over here.
  t.session().setUnitOfWork(manager.unitOfWork());
  auto* m = static_cast<TUniMainModule*>(t.session().module().get());
  // The button handlers reach the database through this member, so it must be open before the
  // first click.
  m->Conn = std::make_shared<Tx11AdoConnection>();
  m->Conn->SetConnectionString(db::Kind::Sqlite, start + "uow.db");
  ASSERT_TRUE(m->Conn->Open());
  ASSERT_TRUE(m->Conn->Exec("CREATE TABLE t (v INTEGER)"));
  ui::SetLogSink([](const std::string&) {});
  auto& f = t.open<TWriter>();
  t.click(f, "btnSave");
  t.click(f, "btnSaveRefuse");
  t.click(f, "btnSaveThrow");
  ui::SetLogSink(nullptr);
  // Three inserts ran but one row remains: the event that finished normally kept v=1, while Abort
  // undid 2 and the runtime_error undid 3.
  EXPECT_EQ(m->Conn->DCount("t", ""), 1);
  EXPECT_EQ(m->Conn->DCount("t", "v=1"), 1);
  // A unit left open would let the next event's writes join the failed one.
  EXPECT_FALSE(m->Conn->Db()->inUnitOfWork());
  // What a library said is for the log; the user reads what it means for the data.
  EXPECT_EQ(t.messages(), (std::vector<std::string>{"refused", "The operation could not be completed and nothing of "
                                                                "it was saved. The details are in the program's log."}));
}

// A screen whose save the database refuses only at the end: a row that breaks a deferred
// foreign key is written, and the commit fails with the database's own English text.
class TLateRefusal : public ui::Form {
 public:
  TLateRefusal() {
    setName("LateRefusal");
    // No row is put into parent, so 99 cannot match. The insert itself succeeds because the key is
    // checked only at commit.
    add<ui::Button>("btnSave").OnClick = [] { UniMainModule()->Conn->Exec("INSERT INTO child (parent) VALUES (99)"); };
  }
};

// A database that refuses a save (at its commit, or because its disk is full) is said in the
// session's language: nothing is kept of the event, the database's own text is in the log
// only, and the session goes on saving once the database takes it.
TEST_F(ProgramFolder, ADatabaseThatRefusesASaveIsSaidInTheSessionsLanguage) {
  ui::SessionManager manager;
  InstallSessionModule(manager, start);
  struct Case {
    const char* button;
    bool arabic;
    const char* shown;
  };
  const char* savedE = "The data could not be saved: the database refused it. The details are in the program's log.";
  const char* savedA = "تعذر حفظ البيانات: رفضتها قاعدة البيانات. التفاصيل في سجل البرنامج.";
  // A full disk is told as what it is, with its cure; the database's own words go to the log.
  const char* fullE =
      "The data could not be saved: the disk of the database is full, and nothing was saved. Free space on the "
      "database's disk and try again.";
  const char* fullA = "تعذر حفظ البيانات: قرص قاعدة البيانات ممتلئ، ولم يُحفظ شيء. أفرغ مساحة على قرص قاعدة البيانات ثم أعد المحاولة.";
  // Two kinds of failure in two languages. Each case gets its own session and its own database
  // file, for example "commit-ar.db".
  for (const Case& c : {Case{"commit", false, savedE}, Case{"commit", true, savedA}, Case{"full", false, fullE},
                        Case{"full", true, fullA}}) {
    SCOPED_TRACE(std::string(c.button) + (c.arabic ? " in Arabic" : " in English"));
    TestSession t(factory());
    t.session().setUnitOfWork(manager.unitOfWork());
    // The factory has already created the module with its language, so the session's flag and the
    // module's flag are both switched by hand.
    t.session().setRtl(c.arabic);
    auto* m = static_cast<TUniMainModule*>(t.session().module().get());
    m->RTL = c.arabic;
    const std::string file = start + c.button + (c.arabic ? "-ar" : "-en") + ".db";
    m->Conn = std::make_shared<Tx11AdoConnection>();
    m->Conn->SetConnectionString(db::Kind::Sqlite, file);
    ASSERT_TRUE(m->Conn->Open());
    // (The program's SQLite connections keep foreign keys on.)
    ASSERT_TRUE(m->Conn->Exec("CREATE TABLE parent (id INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(m->Conn->Exec("CREATE TABLE child (parent INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"));
    ASSERT_TRUE(m->Conn->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
    // Commits the tables now, because the failing event below is rolled back and must not take
    // them with it.
    ASSERT_TRUE(m->Conn->Db()->commit());
    std::vector<std::string> logged, shown;
    // The sink refers to a vector local to this pass of the loop, so it is removed before the pass
    // ends.
    ui::SetLogSink([&](const std::string& l) { logged.push_back(l); });
    if (std::string(c.button) == "commit") {
      auto& f = t.open<TLateRefusal>();
      t.click(f, "btnSave");
      shown = t.messages();
      EXPECT_EQ(m->Conn->DCount("child", ""), 0);
    } else {
      // No page more than the file has: the next row that needs one finds the disk full.
      const auto pages = m->Conn->Db()->query("PRAGMA page_count").scalar().AsInteger();
      ASSERT_TRUE(m->Conn->Exec("PRAGMA max_page_count = " + std::to_string(pages)));
      ASSERT_TRUE(m->Conn->Db()->commit());
      auto& f = t.open<TWriter>();
      // This save goes through a dataset instead of an SQL statement, so a failing Post is covered
      // too.
      t.run([] {
        auto ds = UniMainModule()->Conn->OpenRecordSet("SELECT id, v FROM t");
        // Inside the lambda a failed assert leaves only the lambda; the test itself runs on.
        ASSERT_NE(ds, nullptr);
        ds->Append();
        // 200000 bytes are more than one SQLite page can hold, so the row needs further pages,
        // which the cap refuses.
        ds->FieldByName("v").setAsString(std::string(200000, 'x'));
        ds->Post();
      });
      shown = t.messages();
      EXPECT_EQ(m->Conn->DCount("t", ""), 0);
      // Room again: the same session saves.
      ASSERT_TRUE(m->Conn->Exec("PRAGMA max_page_count = 100000"));
      ASSERT_TRUE(m->Conn->Db()->commit());
      t.clearMessages();
      t.click(f, "btnSave");
      // The count is 1, not 2: the large row did not come back with the later save.
      EXPECT_EQ(m->Conn->DCount("t", ""), 1);
    }
    ui::SetLogSink(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front(), c.shown);
    // Neither of the database's own phrases may reach the user; the search below expects the
    // matching one in the log.
    for (const auto& text : shown) {
      EXPECT_EQ(text.find("constraint"), std::string::npos) << text;
      EXPECT_EQ(text.find("disk is full"), std::string::npos) << text;
    }
    std::string log;
    for (const auto& l : logged) log += l + "\n";
    EXPECT_NE(log.find(std::string(c.button) == "commit" ? "FOREIGN KEY constraint failed" : "database or disk is full"),
              std::string::npos)
        << log;
    EXPECT_FALSE(m->Conn->Db()->inUnitOfWork());
  }
}

}  // namespace
