// "Download all items data" between two programs on loopback, end to end: a main stock of
// 300,000 items (each with its unit and a barcode) and a branch whose session downloads,
// unpacks and imports them into its empty database (SQLite on both sides; target 45 s).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/IniFile.h"
#include "foundation/library/LetterCode.h"
#include "foundation/library/LibraryPaths.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/FormatFunctions.h"
#include "foundation/session/SecUserInfo.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/security/PasswordHash.h"
#include "mainlink/LinkOperations.h"
#include "mainlink/MainStockConnect.h"
#include "mainlink/MainStockService.h"
#include "platform/db/Connection.h"
#include "platform/db/Open.h"
#include "platform/ui/testing/TestSession.h"
#include "platform/web/Server.h"

namespace {

namespace fs = std::filesystem;

// Used both to fill the main stock and to check the branch afterwards, so changing it here keeps
// the two in step.
constexpr int kItems = 300000;

// The random number keeps folders of repeated branches and of other runs apart, so each one starts
// with no files left behind.
fs::path NewFolder(const std::string& what) {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / ("kestrum-" + what + "-" + std::to_string(rd()));
  fs::create_directories(dir);
  return dir;
}

// Creates the tables and the first user data, and throws if either fails. It calls no commit
// itself: both callers commit on the connection, MainStock after adding its own rows and Branch at
// once.
std::unique_ptr<db::Connection> NewDatabase(const fs::path& dir) {
  schema::RegisterSqliteFormatFunctions();
  auto conn = db::OpenSqlite((dir / "kestrum.db").string());
  if (!schema::RunSchemaScript(*conn) || !schema::InitUserData(*conn, "Admins", "admin pw", "Admin", dir.string() + "/"))
    throw std::runtime_error("the benchmark database could not be made");
  return conn;
}

// The server answers through the service, so it is declared after it and destroyed before it.
struct MainStock {
  fs::path dir = NewFolder("linkops-main");
  std::unique_ptr<TMainStockService> service;
  std::unique_ptr<web::Server> server;

  MainStock() {
    auto conn = NewDatabase(dir);
    // Any failed statement throws with its SQL, so a partly filled stock is never measured.
    auto exec = [&](const std::string& sql, const db::Params& p = {}) {
      if (!conn->exec(sql, p).ok) throw std::runtime_error(conn->lastError() + "\n" + sql);
    };
    // The user the branch logs in as: name and password must match what Branch writes to its ini
    // file, and Stores_user below ties this user to store 5, the branch's ClientStock_ID.
    exec("Insert Into secUsers (User_id, Parent_id, User_name, User_pass) Values (3, 1, 'North', ?)",
         {HashPassword("north pw")});
    exec("Insert Into Stores (Store_id, Store_name, Store_nameE) Values (5, 'فرع الشمال', 'North branch')");
    exec("Insert Into Stores_user (Store_id, User_id) Values (5, 3)");
    exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'علبة', 'Box')");
    // A prefix shared by the three large inserts, each of which counts i from 1 to kItems, so that
    // item, unit and barcode rows agree on the id 'I' || i.
    const std::string n = "With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < " +
                          std::to_string(kItems) + ") ";
    exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id, Can_buy, Can_sell) " + n +
         "Select 'I' || i, 'صنف رقم ' || i, 'Item number ' || i, 1, 1, 1 From n");
    // The remainders vary the amounts from item to item: item 100 gets cost 3.25 (100 % 97 + 0.25)
    // and price 12.5 (100 % 89 + 1.5).
    exec("Insert Into Items_units (Item_id, Unit_id, Qty, Cost, Price) " + n +
         "Select 'I' || i, 1, 1, (i % 97) + 0.25, (i % 89) + 1.5 From n");
    // A fixed prefix before a distinct i makes each barcode unique, such as 622100 for item 100.
    exec("Insert Into Items_Barcode (Item_ID, BarCode) " + n + "Select 'I' || i, '622' || i From n");
    if (!conn->commit()) throw std::runtime_error("the main stock could not be filled");
    const std::string file = (dir / "kestrum.db").string();
    // The service gets a way to open connections rather than the seeding one, which closes when
    // the constructor ends. The path is captured by value because the lambda outlives this scope.
    service = std::make_unique<TMainStockService>([file] { return db::OpenSqlite(file); });
    ServeLinkMethods(*service);
    ServePackageMethods(*service, dir.string() + "/");
    web::ServerOptions o;
    // Port 0 lets the system choose a free port; Branch reads the actual one from the started
    // server.
    o.port = 0;
    o.bindAddress = "127.0.0.1";
    o.log = [](const std::string&) {};
    // The handler keeps `this`, so the object must stay at its address while the server runs.
    o.rpc = [this](const web::RpcRequest& r) { return service->Answer(r); };
    server = std::make_unique<web::Server>(o);
    server->start();
  }
  ~MainStock() {
    // Requests must end before the database files under them are removed.
    server->stop();
    // The error code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// A branch session on an empty database, linked to the main stock as store 5.
struct Branch {
  fs::path dir = NewFolder("linkops-branch");
  std::string file = (dir / "kestrum.db").string();
  TUniMainModule* module = nullptr;
  std::unique_ptr<ui::testing::TestSession> t;

  // The main stock's server must already be started, since its port is written to the ini file
  // here. The file is complete before the link is installed and the session created.
  explicit Branch(const MainStock& main) {
    // The temporary connection closes at the end of this statement; the session opens its own on
    // the same file.
    NewDatabase(dir)->commit();
    SetMainIniName((dir / "Kestrum.ini").string());
    IniFile ini((dir / "Kestrum.ini").string());
    ini.WriteValues("MainstockConnection", {{"TCP", std::to_string(main.server->port())},
                                            {"HTTP", "0"},
                                            {"Type", "1"},
                                            {"Host", "127.0.0.1"},
                                            {"Path", ""},
                                            {"Password", StrToLetterHex("north pw").value()}});
    ini.WriteString("Login", "User name", "North");
    InstallMainStockLink();
    t = std::make_unique<ui::testing::TestSession>([this](ui::Session& s) {
      auto m = std::make_shared<TUniMainModule>(&s);
      m->Conn = std::make_shared<Tx11AdoConnection>(db::OpenSqlite(file));
      m->AppPath = dir.string() + "/";
      auto user = std::make_shared<TzSecUserInfo>();
      user->User_ID = 2;
      m->UserInfo = user;
      m->SetupData = std::make_shared<TAppSetupDataRec>();
      m->SetupData->LinktoMainStock = true;
      m->SetupData->ClientStock_ID = 5;
      // A plain pointer for the unit of work below; the session owns the module through the
      // returned shared pointer, so it is valid only while `t` lives.
      module = m.get();
      return std::shared_ptr<void>(m);
    });
    ui::UnitOfWork uow;
    // The connection is looked up through the module at each call, so the session's commit and
    // rollback act on the branch's database.
    uow.commit = [this](ui::Session&) { module->Conn->Db()->commit(); };
    uow.rollback = [this](ui::Session&) { module->Conn->Db()->rollback(); };
    t->session().setUnitOfWork(std::move(uow));
  }
  ~Branch() {
    // Ending the session first releases the module and its connection before the folder with the
    // database goes.
    t.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Counts through a new connection, so it sees only rows the session has committed.
  long long items() { return db::OpenSqlite(file)->query("Select Count(*) From Items").scalar().AsInteger(); }
};

void BM_DownloadAllItemsData(benchmark::State& state) {
  // Built once before the loop, so filling it is not timed and each branch downloads from the same
  // stock.
  MainStock main;
  for (auto _ : state) {
    state.PauseTiming();
    auto branch = std::make_unique<Branch>(main);
    state.ResumeTiming();
    // Stays false if the callback is never called, so a download that does not finish counts as a
    // failure.
    bool done = false;
    branch->t->run([&] { DownloadAllItemsData(false, [&](bool ok) { done = ok; }); });
    state.PauseTiming();
    if (!done || branch->items() != kItems) {
      state.SkipWithError("the items did not all arrive");
      break;
    }
    // The branch is torn down while the timer is paused, and the next iteration starts with a new,
    // empty one.
    branch.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DownloadAllItemsData)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
