// The main-stock link over loopback, both programs' sides in one process: a served call
// with the login's token (the store list of a main stock with 200 stores; target 20 ms),
// opening the link (a login with the argon2id check; target 600 ms), and a package-sized
// file of 8 MiB coming back base64-coded in the reply (target 2 s).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/FormatFunctions.h"
#include "frame/security/PasswordHash.h"
#include "mainlink/LinkConnection.h"
#include "mainlink/MainStockService.h"
#include "mainlink/MethodAdminClient.h"
#include "mainlink/ServedCall.h"
#include "platform/db/Connection.h"
#include "platform/db/Open.h"
#include "platform/web/Server.h"

namespace {

namespace fs = std::filesystem;

// A main stock on a new SQLite file with its server running in this process. The server is
// declared after the service its callback uses, so it is destroyed first.
struct MainStock {
  fs::path dir;
  std::string file;
  std::unique_ptr<TMainStockService> service;
  std::unique_ptr<web::Server> server;

  // The database is filled and committed first, then the service gets its methods, and the server
  // starts last, so no call can arrive before there is something to answer it.
  MainStock() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("kestrum-mainlink-bench-" + std::to_string(rd()));
    fs::create_directories(dir);
    file = (dir / "kestrum.db").string();
    schema::RegisterSqliteFormatFunctions();
    auto conn = db::OpenSqlite(file);
    if (!schema::RunSchemaScript(*conn) ||
        !schema::InitUserData(*conn, "Admins", "admin pw", "Admin", dir.string() + "/"))
      throw std::runtime_error("the benchmark database could not be made");
    // The password is stored hashed, and link() logs in with the same plain text, so a change to
    // one needs the other.
    conn->exec("Insert Into secUsers (User_id, Parent_id, User_name, User_pass) Values (3, 1, 'North', ?)",
               {HashPassword("north pw")});
    // Store 1 is marked as the main store, the other 199 are not.
    for (int i = 1; i <= 200; ++i)
      conn->exec("Insert Into Stores (Store_id, Store_name, Store_nameE, Is_Main_store) Values (?, ?, ?, ?)",
                 {i, "مستودع " + std::to_string(i), "Store " + std::to_string(i), i == 1 ? 1 : 0});
    // Commit comes before the service is made, because its connections are opened separately and
    // would not see uncommitted rows.
    if (!conn->commit()) throw std::runtime_error("the benchmark database could not be filled");
    // Each call of this function opens a new connection to the file. It captures this, which holds
    // because the struct cannot be copied or moved.
    service = std::make_unique<TMainStockService>([this] { return db::OpenSqlite(file); });
    ServeLinkMethods(*service);
    // A file sent and sent back, as a package upload and download would carry one.
    service->Serve("TMethodAdmin.Download_Kernal_Update",
                   [](TServedCall& c) { c.SetResult(TServedCall::StreamValue(std::string(8u << 20, 'p'))); });
    web::ServerOptions o;
    // Port 0 lets the system pick a free port; link() asks the running server which one it got.
    o.port = 0;
    o.bindAddress = "127.0.0.1";
    // An empty log function drops the server's messages.
    o.log = [](const std::string&) {};
    o.rpc = [this](const web::RpcRequest& r) { return service->Answer(r); };
    server = std::make_unique<web::Server>(o);
    server->start();
  }
  ~MainStock() {
    // The server stops before its database folder is removed.
    server->stop();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Returns a new link that is not yet open; the caller opens it. Each call gives a separate one,
  // so each Open is a login of its own.
  std::shared_ptr<TLinkConnection> link() const {
    return std::make_shared<TLinkConnection>(
        std::vector<std::string>{"CommunicationProtocol=tcp/ip", "Port=" + std::to_string(server->port()),
                                 "HostName=127.0.0.1"},
        TLinkLogin{"North", "north pw"});
  }
};

void BM_StoreListWithToken(benchmark::State& state) {
  MainStock m;
  auto link = m.link();
  // Opened ahead of the loop, so the login and its password check stay out of the time of the
  // calls.
  link->Open();
  TMethodAdminClient proxy(link);
  for (auto _ : state) {
    auto stores = proxy.GetStoresList();
    // A short list would make the call look faster than it is, so anything but the 200 stores made
    // above ends the run.
    if (stores.size() != 200) {
      state.SkipWithError("the list is not whole");
      break;
    }
  }
}
BENCHMARK(BM_StoreListWithToken)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_OpenLink(benchmark::State& state) {
  MainStock m;
  // The link is a temporary, so each pass makes one, logs in and destroys it again, all within the
  // measured time. The server and its database are shared by the passes.
  for (auto _ : state) m.link()->Open();
}
BENCHMARK(BM_OpenLink)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Measures the whole way of a large reply: building the string, coding it, sending it and decoding
// it at the client.
void BM_PackageSizedFile(benchmark::State& state) {
  MainStock m;
  auto link = m.link();
  link->Open();
  TMethodAdminClient proxy(link);
  for (auto _ : state) {
    // 8u << 20 is 8,388,608 bytes, the size the served method builds. In base64 that travels as
    // 11,184,812 characters, four for every three bytes, and the check is on the decoded data.
    if (proxy.Download_Kernal_Update().Data.size() != (8u << 20)) {
      state.SkipWithError("the file is not whole");
      break;
    }
  }
}
BENCHMARK(BM_PackageSizedFile)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
