// The program's run: makes the server module (title, port, folders), hooks the session
// module onto every new browser session, prints the setup key and serves the browser client
// until SIGINT/SIGTERM.
#include "app/Program.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "app/Wiring.h"
#include "foundation/library/IniFile.h"
#include "foundation/library/LibraryPaths.h"
#include "foundation/schema/ConnectionSettings.h"
#include "foundation/schema/SessionConnection.h"
#include "foundation/session/ServerDialogs.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/session/UniServerModule.h"
#include "frame/login/LoginThrottle.h"
#include "frame/mainform/MainForm.h"
#include "frame/mainform/SessionTemp.h"
#include "frame/security/SetupKey.h"
#include "mainlink/MainStockService.h"
#include "platform/db/Connection.h"
#include "platform/sys/MemoryReturn.h"
#include "platform/ui/Log.h"
#include "platform/ui/SessionManager.h"
#include "platform/web/Server.h"
#include "webshop/OrderMailPump.h"
#include "webshop/OrderMailState.h"
#include "webshop/RegistrationThrottle.h"
#include "webshop/WebShopScreens.h"

namespace fs = std::filesystem;

namespace {

std::string programFile(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec || self.empty()) self = fs::absolute(argv0);
  return self.string();
}

// Handles kept for everything but client connections (database files, logs, reports).
constexpr std::size_t kReservedHandles = 256;
// The open connections of one client address are at most this fraction of all of them.
constexpr std::size_t kSocketShares = 4;

// The soft limit on open handles raised to the hard one (a server wants what it may have);
// answers the limit in force.
std::size_t RaiseHandleLimit() {
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return 1024;
  if (r.rlim_cur < r.rlim_max) {
    rlimit raised = r;
    raised.rlim_cur = r.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) r = raised;
  }
  return r.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20 : static_cast<std::size_t>(r.rlim_cur);
}

void logLine(const std::string& line) {
  std::cerr << line << '\n';
  try {
    WriteErrorLog(line);
  } catch (...) {
    // the log must never take the server down
  }
}

}  // namespace

int RunKestrum(char** argv, const std::function<void()>& registerFirst) {
  try {
    const std::string program = programFile(argv[0]);
    const std::string start = fs::path(program).parent_path().string() + "/";
    // Process-wide names, set once here: the program's own ".ini" and ".LOG" until the
    // session names take over below.
    InitLibraryPaths(program);
    SetErrorLogFileName(LogFileName());
    ui::SetLogSink(logLine);
    sys::StartMemoryReturn();

    TUniServerModule serverModule(start);
    SetUniServerModule(&serverModule);
    SetProgramDir(start);
    SetSessionLibraryPaths();

    std::error_code ec;
    fs::create_directories(serverModule.filesDir(), ec);
    fs::create_directories(serverModule.tempDir(), ec);
    ui::Sessions().setFilesRoot(fs::path(serverModule.tempDir()) / "sessions");
    // No session runs yet: whatever the last run left in the temporary folders goes.
    std::error_code tempEc;
    fs::remove_all(fs::path(serverModule.tempDir()) / "sessions", tempEc);
    RemoveStaleTempFiles(schema::ReadFilesFolder(start));
    // A fresh installation gets its default database now rather than from whichever browser
    // arrives first. A configured source that does not open is left to the sessions, which
    // say why and offer the wizard.
    {
      schema::TQVNAdoConnection first(schema::ReadFilesFolder(start));
      const schema::ConnectResult made = first.DoConnectDB();
      if (!made.LogNote.empty()) logLine(made.LogNote);
      if (made.CreatedDefaultDatabase) std::cout << "Created the database " << made.DatabaseFile << std::endl;
    }
    if (registerFirst) registerFirst();
    RegisterScreens();
    InstallSessionModule(ui::Sessions(), start);
    InstallSessionHooks();
    InstallFrameServices();
    InstallMainFormStart(ui::Sessions());
    // "/?shop" opens the web shop's start page instead.
    InstallShopEntry(ui::Sessions());

    web::ServerOptions options;
    options.port = static_cast<std::uint16_t>(serverModule.Port);
    const char* clientDir = std::getenv("KESTRUM_CLIENT_DIR");
    options.clientDir = clientDir && *clientDir ? fs::path(clientDir) : fs::path(start) / "client";
#ifdef KESTRUM_BUILT_CLIENT_DIR
    // Started from the build folder: the client bundle is where the client build put it.
    if (!(clientDir && *clientDir) && !fs::exists(options.clientDir / "index.html", ec))
      options.clientDir = KESTRUM_BUILT_CLIENT_DIR;
#endif
    // Each session's downloads live below the sessions folder, which the start empties.
    options.filesRoot = fs::path(serverModule.tempDir()) / "sessions";
    options.tempDir = serverModule.tempDir();
    options.title = "Dravik  web";
    options.https = serverModule.SslEnabled;
    options.certDir = start;
    options.rootCertFile = serverModule.RootCertFile;
    options.certFile = serverModule.CertFile;
    options.keyFile = serverModule.KeyFile;
    options.log = [](const std::string& line) { ui::LogLine(line); };
    // As a main stock, this installation answers its branches' link calls on the same port,
    // each on a connection of its own to the configured database.
    const std::string mainStockFiles = schema::ReadFilesFolder(start);
    TMainStockService mainStock([files = mainStockFiles]() -> std::unique_ptr<db::Connection> {
      schema::TQVNAdoConnection source(files);
      return std::move(source.DoConnectDB().Conn);
    });
    ServeLinkMethods(mainStock);
    ServePackageMethods(mainStock, mainStockFiles);
    options.rpc = [&mainStock](const web::RpcRequest& call) { return mainStock.Answer(call); };
    // Sessions and open connections are capped so that no client, however many sockets
    // it opens, uses up the handles that logged-in users' database connections need: the
    // connections get at most half of what is left after a reserve.
    const std::size_t handles = RaiseHandleLimit();
    const std::size_t forSockets = handles > 2 * kReservedHandles ? (handles - kReservedHandles) / 2 : handles / 4;
    auto capOf = [](long long v) { return static_cast<std::size_t>(std::max(0LL, v)); };
    options.maxSessions = capOf(serverModule.MaxSessions);
    options.maxSessionsPerAddress = capOf(serverModule.MaxSessionsPerAddress);
    const std::size_t sockets = capOf(serverModule.MaxSockets);
    options.maxSockets = sockets == 0 ? forSockets : std::min(sockets, forSockets);
    // One address (a client opening sockets by the hundred) never takes more than a fair
    // share of them, so the others still get in; its own setting may only lower that.
    const std::size_t fairShare = std::max<std::size_t>(1, options.maxSockets / kSocketShares);
    const std::size_t perAddress = capOf(serverModule.MaxSocketsPerAddress);
    options.maxSocketsPerAddress = perAddress == 0 ? fairShare : std::min(perAddress, fairShare);
    options.wsIdleTimeout = std::chrono::seconds(serverModule.SilentSocketSeconds);
    LoginThrottle().SetFreeAddressFailures(
        static_cast<int>(std::min<long long>(serverModule.LoginFailuresPerAddress, 1'000'000)));
    RegistrationThrottle().SetPerHour(
        static_cast<int>(std::min<long long>(serverModule.RegistrationsPerAddress, 1'000'000)));

    web::Server server(options);
    server.start();
    // On the console only, never in the log file: whoever sees it may configure the server
    // from another computer while it has no usable database.
    PrintSetupKey(std::cout);
    ui::LogLine(serverModule.Title + ": listening on port " + std::to_string(server.port()));
    // The web shop's failed order mails go when their retry is due, driven by the server
    // itself, on a connection of its own to the configured database. The first retry's
    // wait and how often the pump looks are in the main settings file (section "Mail").
    const IniFile mailSettings(start + "Kestrum.ini");
    webshop::SetOrderMailFirstRetry(mailSettings.ReadInteger("Mail", "FirstRetrySeconds", 120));
    webshop::TOrderMailPump mailPump(
        [files = mainStockFiles]() -> std::unique_ptr<db::Connection> {
          schema::TQVNAdoConnection source(files);
          return std::move(source.DoConnectDB().Conn);
        },
        std::chrono::seconds(std::clamp<long long>(mailSettings.ReadInteger("Mail", "PassSeconds", 30), 1, 3600)));
    mailPump.start();
    server.runUntilSignalled();
    mailPump.stop();
    // The server has stopped and let go of every session; their running events finish,
    // then the sessions end here, before anything process-wide is torn down.
    ui::Sessions().shutdown();
    SetUniServerModule(nullptr);
    return 0;
  } catch (const std::exception& e) {
    // Unlike a silent end, the reason is kept and the exit status says it failed.
    logLine(std::string("server stopped: ") + e.what());
  } catch (...) {
    logLine("server stopped by an unknown exception");
  }
  return 1;
}
