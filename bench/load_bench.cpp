// The whole server under load, measured from outside like browsers see it (the program runs
// as a child in a folder of its own, on a new database):
//   - memory and file handles per session at 1,000 sessions: sessions that only said hello,
//     then the same sessions logged in (targets: 64 KiB for a session that has not logged in);
//   - a click's latency on one logged-in session while 1,000 others log in at the same
//     moment, and while 1,000 new tabs of one address say hello (targets: p99 50 ms, max
//     200 ms);
//   - the round trip of a click with 1,000 sessions, each clicking once every 5 s.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <latch>
#include <mutex>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <sodium.h>
#include <sqlite3.h>

#include "app/ProgramClient.h"

namespace {

using namespace programtest;

// KESTRUM_LOAD_SESSIONS runs with fewer (or more) sessions.
const int kSessions = [] {
  const char* v = std::getenv("KESTRUM_LOAD_SESSIONS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 1000;
}();
constexpr int kBurst = 1000;
const std::string kPassword = "load bench pw";

// Every browser of the benchmark comes from this machine's address: the program's caps per
// address are raised past what the benchmark opens (a login under way counts against its
// address until its password is found right, so a burst of logins from one address meets
// the address's bound), and its browsers, which do not answer pings while they wait their
// turn, may stay silent for longer.
const std::string kIni =
    "[Limits]\nSessionsPerAddress=5000\nSessions=10000\nSocketsPerAddress=5000\nSockets=10000\n"
    "SilentSocketSeconds=3600\nLoginFailuresPerAddress=5000\n";

// Staff users "user0".. in the program's database, all with the benchmark's password: the
// logins of a burst are of different users, as at a shift change (the same name pressed by
// many at once would meet the guessing throttle).
void addUsers(const Program& p, int n) {
  char hash[crypto_pwhash_STRBYTES];
  if (sodium_init() < 0 ||
      crypto_pwhash_str(hash, kPassword.data(), kPassword.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("no password hash");
  sqlite3* db = nullptr;
  if (sqlite3_open((p.folder() / "files" / "Kestrum.db").c_str(), &db) != SQLITE_OK)
    throw std::runtime_error("the program's database did not open");
  sqlite3_busy_timeout(db, 10000);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features) VALUES (?, 1, ?, ?, 63)",
                     -1, &st, nullptr);
  for (int i = 0; i < n; ++i) {
    const std::string name = "user" + std::to_string(i);
    sqlite3_bind_int(st, 1, 100 + i);
    sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, hash, -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("the users were not added");
}

std::string user(int i) { return "user" + std::to_string(i); }

// Runs fn(i) for i in [0, n) on a few threads; the first failure is thrown here.
template <class Fn>
void inParallel(int n, int threads, Fn fn) {
  std::atomic<int> next{0};
  std::mutex mu;
  std::exception_ptr failure;
  std::vector<std::thread> ts;
  for (int t = 0; t < threads; ++t)
    ts.emplace_back([&] {
      try {
        for (int i; (i = next++) < n;) fn(i);
      } catch (...) {
        std::lock_guard lk(mu);
        if (!failure) failure = std::current_exception();
        next = n;
      }
    });
  for (auto& t : ts) t.join();
  if (failure) std::rethrow_exception(failure);
}

// Opens n browsers (hello said).
std::vector<std::unique_ptr<Browser>> openBrowsers(const Program& p, int n) {
  std::vector<std::unique_ptr<Browser>> out(n);
  inParallel(n, 8, [&](int i) {
    out[i] = std::make_unique<Browser>(p.port());
    out[i]->hello();
  });
  return out;
}

// The administrator of a new installation, who chose the password and is logged in.
std::unique_ptr<Browser> loggedInAdmin(const Program& p) {
  auto admin = std::make_unique<Browser>(p.port());
  admin->hello();
  admin->choosePassword("Admin", kPassword);
  return admin;
}

void settle() { std::this_thread::sleep_for(std::chrono::seconds(2)); }

// A failure ends the benchmark with its reason (and the program with it), not the process.
template <class Fn>
void guarded(benchmark::State& state, Fn fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_MemoryPerSession(benchmark::State& state) {
  for (auto _ : state) guarded(state, [&] {
    Program p(kIni);
    auto admin = loggedInAdmin(p);
    addUsers(p, kSessions + 2);
    // What the process makes once (caches, the worker threads, the first connections) is
    // made before the count starts.
    auto warm = openBrowsers(p, 20);
    for (int i = 0; i < 2; ++i) {
      warm[i]->openLogin(user(kSessions + i), kPassword);
      warm[i]->pressOk();
      if (!warm[i]->loggedIn()) throw std::runtime_error("a login failed:\n" + warm[i]->lastSeen());
    }
    settle();
    const long rss0 = p.rssKiB(), fd0 = p.handles();

    auto browsers = openBrowsers(p, kSessions);
    settle();
    const long rssIdle = p.rssKiB(), fdIdle = p.handles();

    std::atomic<int> failed{0};
    inParallel(kSessions, 16, [&](int i) {
      browsers[i]->openLogin(user(i), kPassword);
      browsers[i]->pressOk();
      if (!browsers[i]->loggedIn()) ++failed;
    });
    settle();
    const long rssLogged = p.rssKiB(), fdLogged = p.handles();
    if (failed) throw std::runtime_error("some logins failed");

    state.counters["idle_KiB"] = static_cast<double>(rssIdle - rss0) / kSessions;
    state.counters["logged_in_KiB"] = static_cast<double>(rssLogged - rss0) / kSessions;
    state.counters["idle_handles"] = static_cast<double>(fdIdle - fd0) / kSessions;
    state.counters["logged_in_handles"] = static_cast<double>(fdLogged - fd0) / kSessions;
  });
}
BENCHMARK(BM_MemoryPerSession)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A burst run in a child process of a session of its own, made while the caller has no other
// thread (fork copies only the caller) and let go later: the thousand browsers of a burst
// are on other computers, and the system shares this one between sessions, so theirs takes
// no more from the program and the clicking browser than its share.
class Apart {
 public:
  template <class Fn>
  explicit Apart(Fn fn) {
    int go[2], out[2];
    if (::pipe(go) != 0 || ::pipe(out) != 0) throw std::runtime_error("no pipe");
    child_ = ::fork();
    if (child_ < 0) throw std::runtime_error("no child process");
    if (child_ == 0) {
      ::close(go[1]);
      ::close(out[0]);
      ::setsid();
      char c;
      std::string why = ::read(go[0], &c, 1) == 1 ? std::string() : "the burst was not let go";
      if (why.empty()) try {
          why = fn();
        } catch (const std::exception& e) {
          why = e.what();
        }
      for (std::size_t at = 0; at < why.size();) {
        const ssize_t n = ::write(out[1], why.data() + at, why.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      ::_exit(0);
    }
    ::close(go[0]);
    ::close(out[1]);
    go_ = go[1];
    out_ = out[0];
  }
  Apart(const Apart&) = delete;
  Apart& operator=(const Apart&) = delete;
  ~Apart() {
    if (go_ >= 0) ::close(go_);
    if (out_ >= 0) ::close(out_);
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
  }
  // Lets the burst go and waits for its end; answers "" or why it failed.
  std::string run() {
    const char c = 1;
    if (::write(go_, &c, 1) != 1) return "the burst could not be let go";
    std::string why;
    char buf[4096];
    for (ssize_t n; (n = ::read(out_, buf, sizeof buf)) > 0;) why.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
    if (!WIFEXITED(status)) return "the burst's process ended abnormally";
    return why;
  }

 private:
  pid_t child_ = -1;
  int go_ = -1, out_ = -1;
};

// Clicks of a logged-in session, every 10 ms by the clock, while burst() runs (apart); a
// click counts from when it was due, so a stalled click also counts the ones it held back.
// burst() answers "" or why it failed.
template <class Burst>
void clicksDuring(benchmark::State& state, Browser& probe, Burst burst) {
  for (int i = 0; i < 20; ++i) probe.click(probe.mainForm(), "xFirmName");
  Apart apart(burst);
  std::mutex mu;
  std::vector<std::pair<Clock::time_point, double>> clicks;
  std::atomic<bool> stop{false};
  std::string probeFailure;
  std::thread prober([&] {
    try {
      const auto first = Clock::now();
      for (int k = 0; !stop; ++k) {
        const auto due = first + std::chrono::milliseconds(10) * k;
        std::this_thread::sleep_until(due);
        probe.click(probe.mainForm(), "xFirmName");
        const double ms = msSince(due);
        std::lock_guard lk(mu);
        clicks.emplace_back(due, ms);
      }
    } catch (const std::exception& e) {
      std::lock_guard lk(mu);
      probeFailure = std::string("the probe's click: ") + e.what();
    }
  });
  const auto start = Clock::now();
  const std::string failure = apart.run();
  const auto end = Clock::now();
  stop = true;
  prober.join();
  if (!failure.empty()) throw std::runtime_error(failure);
  if (!probeFailure.empty()) throw std::runtime_error(probeFailure);
  std::vector<double> during;
  for (const auto& [t, ms] : clicks)
    if (t >= start && t <= end) during.push_back(ms);
  state.counters["click_p50_ms"] = percentile(during, 50);
  state.counters["click_p99_ms"] = percentile(during, 99);
  state.counters["click_max_ms"] = percentile(during, 100);
  state.counters["clicks"] = static_cast<double>(during.size());
  state.counters["burst_s"] = std::chrono::duration<double>(end - start).count();
}

// Runs fn(i) for i in [0, n), each on a thread of its own, all let go at the same moment;
// answers the first failure's text ("" when none).
template <class Fn>
std::string allAtOnce(int n, Fn fn) {
  std::mutex mu;
  std::string first;
  int failed = 0;
  // The threads wait blocked, not spinning: a thousand spinning threads would take the
  // machine from the program being measured.
  std::latch go(1);
  std::vector<std::thread> ts;
  for (int i = 0; i < n; ++i)
    ts.emplace_back([&, i] {
      go.wait();
      std::string why;
      try {
        why = fn(i);
      } catch (const std::exception& e) {
        why = e.what();
      }
      if (why.empty()) return;
      std::lock_guard lk(mu);
      if (failed++ == 0) first = why;
    });
  go.count_down();
  for (auto& t : ts) t.join();
  return failed ? std::to_string(failed) + " failed; the first: " + first : std::string();
}

// A logged-in session clicks while kBurst sessions press OK on their logins at once
// (targets: click p99 50 ms, max 200 ms).
void BM_ClickDuringLoginBurst(benchmark::State& state) {
  for (auto _ : state) guarded(state, [&] {
    Program p(kIni);
    auto admin = loggedInAdmin(p);
    addUsers(p, kBurst);
    auto burst = openBrowsers(p, kBurst);
    inParallel(kBurst, 16, [&](int i) { burst[i]->openLogin(user(i), kPassword); });
    clicksDuring(state, *admin, [&] {
      return allAtOnce(kBurst, [&](int i) -> std::string {
        burst[i]->pressOk();
        // A thousand password checks take minutes on a small machine: waited for, not failed.
        if (!burst[i]->loggedIn(std::chrono::seconds(600))) return "the login of " + user(i) + " ended with:\n" + burst[i]->lastSeen();
        return {};
      });
    });
  });
}
BENCHMARK(BM_ClickDuringLoginBurst)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A logged-in session clicks while kBurst new tabs of one address say hello at once, each
// getting its start form (targets: click p99 50 ms, max 200 ms).
void BM_ClickDuringHelloBurst(benchmark::State& state) {
  for (auto _ : state) guarded(state, [&] {
    Program p(kIni);
    auto admin = loggedInAdmin(p);
    std::vector<std::unique_ptr<Browser>> tabs(kBurst);
    inParallel(kBurst, 16, [&](int i) { tabs[i] = std::make_unique<Browser>(p.port()); });
    clicksDuring(state, *admin, [&] {
      return allAtOnce(kBurst, [&](int i) -> std::string {
        tabs[i]->hello();
        return {};
      });
    });
  });
}
BENCHMARK(BM_ClickDuringHelloBurst)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RoundTripWith1000Sessions(benchmark::State& state) {
  constexpr int kDrivers = 16;
  constexpr auto kEvery = std::chrono::seconds(5);
  constexpr auto kRun = std::chrono::seconds(20);
  for (auto _ : state) guarded(state, [&] {
    Program p(kIni);
    auto browsers = openBrowsers(p, kSessions);
    std::mutex mu;
    std::vector<double> latencies;
    std::atomic<int> failed{0};
    const auto start = Clock::now() + std::chrono::milliseconds(200);
    std::vector<std::thread> ts;
    for (int d = 0; d < kDrivers; ++d)
      ts.emplace_back([&, d] {
        // Each browser clicks at its own phase within the 5 s.
        std::vector<std::pair<Clock::time_point, Browser*>> due;
        for (int i = d; i < kSessions; i += kDrivers)
          due.emplace_back(start + std::chrono::milliseconds(5000LL * i / kSessions), browsers[i].get());
        std::vector<double> mine;
        try {
          for (;;) {
            auto next = std::min_element(due.begin(), due.end());
            if (next->first > start + kRun) break;
            std::this_thread::sleep_until(next->first);
            next->second->click(next->second->mainForm(), "xFirmName");
            // From when the click was due: a driver held up by a slow reply counts it.
            mine.push_back(msSince(next->first));
            next->first += kEvery;
          }
        } catch (const std::exception&) {
          ++failed;
        }
        std::lock_guard lk(mu);
        latencies.insert(latencies.end(), mine.begin(), mine.end());
      });
    for (auto& t : ts) t.join();
    if (failed) throw std::runtime_error("some clicks failed");
    state.counters["p50_ms"] = percentile(latencies, 50);
    state.counters["p99_ms"] = percentile(latencies, 99);
    state.counters["clicks"] = static_cast<double>(latencies.size());
  });
}
BENCHMARK(BM_RoundTripWith1000Sessions)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
