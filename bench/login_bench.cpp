// Login: the password check of a staff user (argon2id verification and the user query,
// target 300 ms), and the whole login dialog from the OK click to a loaded session (user,
// rights, settings record), on a fresh SQLite database.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/FormatFunctions.h"
#include "foundation/session/UniMainModule.h"
#include "frame/login/LoginThrottle.h"
#include "frame/login/SecLogin.h"
#include "frame/security/PasswordHash.h"
#include "frame/security/UserSecurity.h"
#include "platform/db/Connection.h"
#include "platform/db/Open.h"
#include "platform/ui/testing/TestSession.h"

namespace {

namespace fs = std::filesystem;

// A new database file with its first users; the administrator's password is "admin pw".
struct Database {
  fs::path dir;
  std::string file;
  Database() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("kestrum-login-bench-" + std::to_string(rd()));
    fs::create_directories(dir);
    file = (dir / "kestrum.db").string();
    schema::RegisterSqliteFormatFunctions();
    auto conn = db::OpenSqlite(file);
    if (!schema::RunSchemaScript(*conn) ||
        !schema::InitUserData(*conn, "Admins", "admin pw", "Admin", dir.string() + "/") || !conn->commit())
      throw std::runtime_error("the benchmark database could not be made");
  }
  ~Database() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void BM_PasswordCheck(benchmark::State& state) {
  Database d;
  Tx11AdoConnection conn(db::OpenSqlite(d.file));
  TUserSecurity sec(conn);
  for (auto _ : state) {
    if (sec.CheckAccount("Admin", "admin pw", 20250101) != TLoginCheck::Accepted) {
      state.SkipWithError("the login was refused");
      break;
    }
  }
}
BENCHMARK(BM_PasswordCheck)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LoginDialog(benchmark::State& state) {
  Database d;
  ui::testing::TestSession t(
      [&](ui::Session& s) {
        auto m = std::make_shared<TUniMainModule>(&s);
        m->Conn = std::make_shared<Tx11AdoConnection>(db::OpenSqlite(d.file));
        m->AppPath = d.dir.string() + "/";
        return std::shared_ptr<void>(m);
      },
      ui::ClientInfo{"10.200.0.1", "bench", false});
  for (auto _ : state) {
    state.PauseTiming();
    TSecLogin* f = nullptr;
    int result = 0;
    t.run([&] {
      f = &GetSecLoginForm();
      f->ShowModal([&](int r) { result = r; });
    });
    t.setText(*f, "XUserName", "Admin");
    t.setText(*f, "XPassword", "admin pw");
    state.ResumeTiming();
    t.click(*f, "btnOk");
    if (result != 1) {
      state.SkipWithError("the login was refused");
      break;
    }
  }
}
BENCHMARK(BM_LoginDialog)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
