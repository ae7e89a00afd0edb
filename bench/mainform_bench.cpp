// The main form: a new browser session's first show on an existing database (connect,
// engines, schema check, settings record, firm data), and the hand-over after a login
// (panels, menus, and the store picker over the user's allowed stores). Server time only;
// target: opening the main form after login within 50 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/LibraryPaths.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionSettings.h"
#include "frame/mainform/MainForm.h"
#include "frame/mainform/UniFormSelectStore.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Open.h"
#include "platform/ui/SessionManager.h"
#include "platform/ui/testing/TestSession.h"

namespace {

namespace fs = std::filesystem;

// A program folder whose database was made by a first session, with a user allowed in
// twenty of forty stores.
struct Installation {
  // The folder holds the settings file and the database, and the destructor removes it with
  // everything in it.
  fs::path dir;
  // The same folder as text with a closing slash, because file names are appended to it directly.
  std::string start;

  // The order matters: the program folder, settings file name and hooks are set before the first
  // session opens the form, and that session leaves behind the database the rows below go into.
  Installation() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("kestrum-mfbench-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir / "files");
    start = dir.string() + "/";
    SetProgramDir(start);
    SetMainIniName(start + "Kestrum.ini");
    InstallSessionSettingsHooks();
    // Static, so the manager outlives the call it is passed to by reference. It serves no session
    // here, as the benchmarks make theirs through session().
    static ui::SessionManager unused;
    InstallMainFormStart(unused);
    {
      // The block ends this session before the database file is opened directly below.
      auto first = session();
      first->open<TMainForm>();
    }
    auto conn = db::OpenSqlite(start + "files/Kestrum.db");
    // User 10 is the id BM_MainFormAfterLogin puts into its user record, so the two must stay the
    // same.
    conn->exec("Insert Into secUsers (User_id, Parent_id, User_name, Features) Values (10, 1, 'bench', 4095)");
    // Even store numbers are allowed to user 10: 2, 4 and so on up to 40, which makes the 20
    // stores the benchmark expects in the picker.
    for (int s = 1; s <= 40; ++s) {
      conn->exec("Insert Into Stores (Store_id, Store_name, Store_nameE) Values (?, ?, ?)",
                 {db::Value(static_cast<std::int64_t>(s)), db::Value("مخزن " + std::to_string(s)),
                  db::Value("Store " + std::to_string(s))});
      if (s % 2 == 0)
        conn->exec("Insert Into Stores_user (Store_id, User_id) Values (?, 10)",
                   {db::Value(static_cast<std::int64_t>(s))});
    }
    if (conn->inUnitOfWork()) conn->commit();
  }
  ~Installation() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::unique_ptr<ui::testing::TestSession> session() const {
    // The lambda takes a copy of the path, so it does not depend on this object when the session
    // calls it.
    const std::string s = start;
    return std::make_unique<ui::testing::TestSession>([s](ui::Session& session) {
      auto m = std::make_shared<TUniMainModule>(&session);
      m->Create(s, "127.0.0.1");
      return std::shared_ptr<void>(m);
    });
  }
};

// Made on the first call and shared by both benchmarks, whose functions the library may enter
// several times while it settles the iteration count. Both call it ahead of their loop, so making
// the database is not timed.
Installation& installation() {
  static Installation inst;
  return inst;
}

void BM_MainFormFirstShow(benchmark::State& state) {
  Installation& inst = installation();
  for (auto _ : state) {
    // Making the session is timed too, since its factory runs the module's Create before the form
    // is shown.
    auto t = inst.session();
    TMainForm& f = t->open<TMainForm>();
    benchmark::DoNotOptimize(&f);
    if (!f.connectionError().empty()) state.SkipWithError(f.connectionError().c_str());
    // Ending the session is left out of the measured time.
    state.PauseTiming();
    t.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MainFormFirstShow)->Unit(benchmark::kMillisecond);

void BM_MainFormAfterLogin(benchmark::State& state) {
  Installation& inst = installation();
  for (auto _ : state) {
    state.PauseTiming();
    auto t = inst.session();
    TMainForm& f = t->open<TMainForm>();
    // The module is held as a void pointer. The cast is right because session() stores a
    // TUniMainModule there, and it must change if that type does.
    auto* m = static_cast<TUniMainModule*>(t->session().module().get());
    // The user record is filled by hand in place of the login dialog, so no password check takes
    // part.
    m->UserInfo = std::make_shared<TzSecUserInfo>();
    m->UserInfo->User_ID = 10;
    m->UserInfo->User_name = "bench";
    state.ResumeTiming();
    // The hand-over is the one step measured here; opening the form and ending the session are
    // both paused.
    t->run([&] { f.LoginSucceeded(); });
    state.PauseTiming();
    // Stays false when no picker is open or when it lists another number than 20, so a hand-over
    // that skipped the picker is not reported as a fast one.
    bool listed = false;
    for (ui::Form* x : t->session().forms())
      if (auto* p = dynamic_cast<TUniFormSelectStore*>(x)) listed = p->StoreCount() == 20;
    if (!listed) state.SkipWithError("the store picker did not list the user's 20 stores");
    t.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MainFormAfterLogin)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
