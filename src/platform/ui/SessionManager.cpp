#include "platform/ui/SessionManager.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/ui/Log.h"

namespace ui {
namespace {

// The calling thread runs below the threads that answer users at work: new tabs, logins
// and password hashes take the processors only when those leave them. Lowering one's own
// priority needs no right; a failure leaves the thread as it was.
void RunBelowInteractiveWork() {
  constexpr int kNiceness = 10;
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kNiceness);
}

}  // namespace

struct SessionManager::Impl {
  mutable std::mutex mu;
  std::map<std::string, std::shared_ptr<Session>> sessions;
  std::function<std::shared_ptr<void>(Session&)> moduleFactory;
  std::function<void(Session&)> startHook;
  UnitOfWork uow;
  mutable std::mutex rootMu;
  std::filesystem::path filesRoot = std::filesystem::temp_directory_path() / "kestrum-files";
  unsigned workerCount = 0;
  SessionLimits limits;
  std::map<std::string, std::size_t> perAddress;  // sessions by client address (under mu)

  // Worker pool. Sessions with queued messages wait in one of two lines; a session is in a
  // line at most once at a time, so its messages run one after the other.
  //  - `ready`: sessions with a user logged in, served by the workers.
  //  - `newcomers`: sessions nobody logged in to yet (a new tab's first hello builds its
  //    start form and reads the firm's data; a login checks a password and opens the
  //    session's database). They have threads of their own, half as many as the workers,
  //    which run below the workers in the system's order: a burst of new tabs or logins
  //    takes only what the users already at work leave of the processors.
  // A worker held by a long event (a print, a report) cannot answer anyone else; when an
  // established session's turn has waited kStallAfter for a worker, the watch adds a
  // reserve worker that serves established sessions (up to four times the pool, so only
  // that many long events at once could hold everyone up again).
  // The newcomers' threads are held the same way by a page or a login that waits for a
  // database server that does not answer (up to the answer limit): a new browser's page
  // must not wait behind them. When every newcomers' thread has been on one turn for
  // kStallAfter and a newcomer waited as long, the watch adds a reserve newcomers' thread.
  // A burst of quick start forms holds no thread that long and adds none.
  struct Queued {
    std::shared_ptr<Session> session;
    std::chrono::steady_clock::time_point since;
  };
  static constexpr auto kStallAfter = std::chrono::milliseconds(50);
  std::mutex qmu;
  std::condition_variable readyCv;     // the workers wait here
  std::condition_variable newcomerCv;  // the newcomers' threads wait here
  std::condition_variable watchCv;
  std::deque<Queued> ready;
  std::deque<Queued> newcomers;
  // When each newcomers' thread began its current turn (by the thread's slot; unset while
  // it waits for one).
  std::vector<std::optional<std::chrono::steady_clock::time_point>> newcomerTurns;
  unsigned reserveLimit = 0;
  unsigned newcomerReserves = 0;
  std::vector<std::thread> workers;
  std::vector<std::thread> reserve;
  std::thread watch;
  std::atomic<bool> stopping{false};  // set under qmu; read without it between messages

  // Under qmu.
  void startWorkers() {
    if (!workers.empty()) return;
    const unsigned n = workerCount ? workerCount : std::max(2u, std::thread::hardware_concurrency());
    reserveLimit = std::min(64u, 4 * n);
    for (unsigned i = 0; i < n; ++i) workers.emplace_back([this] { work(false); });
    for (unsigned i = 0; i < std::max(1u, n / 2); ++i) workers.push_back(newcomerThread());
    watch = std::thread([this] { watchStalls(); });
  }

  // Under qmu: a thread of the newcomers' line, with its own slot.
  std::thread newcomerThread() {
    const std::size_t slot = newcomerTurns.size();
    newcomerTurns.emplace_back();
    return std::thread([this, slot] {
      RunBelowInteractiveWork();
      work(true, slot);
    });
  }

  // Under qmu: every newcomers' thread has been on its turn for at least kStallAfter.
  bool newcomersAllHeld(std::chrono::steady_clock::time_point now) const {
    for (const auto& since : newcomerTurns)
      if (!since || now - *since < kStallAfter) return false;
    return true;
  }

  // Under qmu: the line a session's next turn waits in, and a thread told of it.
  void enqueue(std::shared_ptr<Session> s) {
    const auto now = std::chrono::steady_clock::now();
    if (s->loggedIn()) {
      ready.push_back({std::move(s), now});
      readyCv.notify_one();
      watchCv.notify_one();
    } else {
      newcomers.push_back({std::move(s), now});
      newcomerCv.notify_one();
      watchCv.notify_one();
    }
  }

  // newcomer: a thread of the newcomers' line; else a worker (or a reserve one) of the
  // established sessions.
  void work(bool newcomer, std::size_t slot = 0) {
    std::deque<Queued>& line = newcomer ? newcomers : ready;
    std::condition_variable& cv = newcomer ? newcomerCv : readyCv;
    for (;;) {
      std::shared_ptr<Session> s;
      {
        std::unique_lock lk(qmu);
        if (newcomer) newcomerTurns[slot].reset();
        cv.wait(lk, [&] { return stopping || !line.empty(); });
        if (stopping) return;
        s = std::move(line.front().session);
        line.pop_front();
        if (newcomer) newcomerTurns[slot] = std::chrono::steady_clock::now();
      }
      // A few messages per turn, then back to the end of the line so that one busy
      // session does not hold a thread forever. A newcomer that logged in goes on in the
      // workers' line.
      bool more = true;
      for (int i = 0; i < 8 && more && !stoppingNow() && !(newcomer && s->loggedIn()); ++i) more = s->runQueued();
      std::lock_guard lk(qmu);
      if (stopping) return;
      if (more) enqueue(std::move(s));
    }
  }

  // Adds a reserve worker whenever an established session waited too long for one, and a
  // reserve newcomers' thread whenever a new session waited behind held ones.
  void watchStalls() {
    std::unique_lock lk(qmu);
    for (;;) {
      if (ready.empty() && newcomers.empty())
        watchCv.wait(lk, [&] { return stopping || !ready.empty() || !newcomers.empty(); });
      else
        watchCv.wait_for(lk, kStallAfter / 2);
      if (stopping) return;
      const auto now = std::chrono::steady_clock::now();
      if (!ready.empty() && reserve.size() - newcomerReserves < reserveLimit &&
          now - ready.front().since >= kStallAfter) {
        reserve.emplace_back([this] { work(false); });
        LogLine("workers: all busy; a reserve worker joins (" + std::to_string(reserve.size() - newcomerReserves) +
                ")");
      }
      if (!newcomers.empty() && newcomerReserves < reserveLimit && now - newcomers.front().since >= kStallAfter &&
          newcomersAllHeld(now)) {
        reserve.push_back(newcomerThread());
        ++newcomerReserves;
        LogLine("new sessions' threads: all held; a reserve one joins (" + std::to_string(newcomerReserves) + ")");
      }
    }
  }

  bool stoppingNow() const { return stopping; }

  void stopWorkers() {
    std::vector<std::thread> joining;
    std::deque<Queued> dropped, droppedNew;
    std::thread watcher;
    {
      std::lock_guard lk(qmu);
      stopping = true;
      dropped.swap(ready);
      droppedNew.swap(newcomers);
      joining.swap(workers);
      for (auto& t : reserve) joining.push_back(std::move(t));
      reserve.clear();
      watcher = std::move(watch);
    }
    readyCv.notify_all();
    newcomerCv.notify_all();
    watchCv.notify_all();
    for (auto& t : joining) t.join();
    if (watcher.joinable()) watcher.join();
  }

  // Side pool: slow work that must not hold a worker (Session::offload). Most of it is a
  // password hash, a tenth of a second; some of it runs for minutes (a package moved over
  // the link, a mail to a slow server, the day's backup). A login's hash must not wait
  // behind those: when every side thread has been on its job for kAsideHeldAfter and a job
  // waited as long, the side watch adds a thread. A burst of hashes holds no thread that
  // long and adds none.
  static constexpr auto kAsideHeldAfter = std::chrono::seconds(1);
  struct AsideJob {
    std::function<void()> run;
    std::chrono::steady_clock::time_point since;
  };
  std::mutex amu;
  std::condition_variable acv;
  std::condition_variable asideWatchCv;
  std::deque<AsideJob> aside;
  std::vector<std::thread> asideWorkers;
  // When each side thread began its current job (by the thread's slot; unset while idle).
  std::vector<std::optional<std::chrono::steady_clock::time_point>> asideTurns;
  std::thread asideWatch;
  unsigned asideCount = 0;
  unsigned asideLimit = 0;
  bool asideStopping = false;

  // Under amu: a side thread with its own slot.
  void addAsideWorker() {
    const std::size_t slot = asideTurns.size();
    asideTurns.emplace_back();
    asideWorkers.emplace_back([this, slot] { asideWork(slot); });
  }

  void asideWork(std::size_t slot) {
    RunBelowInteractiveWork();
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lk(amu);
        asideTurns[slot].reset();
        acv.wait(lk, [&] { return asideStopping || !aside.empty(); });
        if (asideStopping) return;
        job = std::move(aside.front().run);
        aside.pop_front();
        asideTurns[slot] = std::chrono::steady_clock::now();
      }
      try {
        job();
      } catch (const std::exception& e) {
        LogLine(std::string("side work failed: ") + e.what());
      } catch (...) {
        LogLine("side work failed with an exception of an unknown kind");
      }
    }
  }

  void watchAside() {
    std::unique_lock lk(amu);
    for (;;) {
      if (aside.empty())
        asideWatchCv.wait(lk, [&] { return asideStopping || !aside.empty(); });
      else
        asideWatchCv.wait_for(lk, kAsideHeldAfter / 4);
      if (asideStopping) return;
      const auto now = std::chrono::steady_clock::now();
      if (aside.empty() || now - aside.front().since < kAsideHeldAfter || asideWorkers.size() >= asideLimit) continue;
      bool allHeld = true;
      for (const auto& since : asideTurns)
        if (!since || now - *since < kAsideHeldAfter) allHeld = false;
      if (!allHeld) continue;
      addAsideWorker();
      LogLine("side threads: all held by long work; another one joins (" + std::to_string(asideWorkers.size()) + ")");
    }
  }

  void stopAside() {
    std::vector<std::thread> joining;
    std::deque<AsideJob> dropped;
    std::thread watcher;
    {
      std::lock_guard lk(amu);
      asideStopping = true;
      dropped.swap(aside);
      joining.swap(asideWorkers);
      watcher = std::move(asideWatch);
    }
    acv.notify_all();
    asideWatchCv.notify_all();
    for (auto& t : joining) t.join();
    if (watcher.joinable()) watcher.join();
  }

  // The session to end to make room at a cap: one nobody is connected to and nobody logged
  // in to, left the longest ago; of the given address when one is given. Under mu.
  std::shared_ptr<Session> abandoned(const std::string* address) const {
    std::shared_ptr<Session> best;
    for (const auto& [id, s] : sessions) {
      if (address && s->client().ip != *address) continue;
      if (s->ended() || s->loggedIn() || s->connected()) continue;
      if (!best || s->lastActive() < best->lastActive()) best = s;
    }
    return best;
  }
};

SessionManager::SessionManager() : impl_(std::make_unique<Impl>()) {}

SessionManager::~SessionManager() {
  impl_->stopAside();
  impl_->stopWorkers();
}

void SessionManager::shutdown() {
  impl_->stopAside();
  impl_->stopWorkers();
  endAll();
}

std::shared_ptr<Session> SessionManager::find(const std::string& id) {
  std::lock_guard lk(impl_->mu);
  auto it = impl_->sessions.find(id);
  return it == impl_->sessions.end() ? nullptr : it->second;
}

std::shared_ptr<Session> SessionManager::create(const std::string& id, const ClientInfo& client) {
  std::shared_ptr<Session> s;
  for (int attempt = 0;; ++attempt) {
    std::shared_ptr<Session> evict;
    {
      std::lock_guard lk(impl_->mu);
      if (auto it = impl_->sessions.find(id); it != impl_->sessions.end()) return it->second;
      const auto& l = impl_->limits;
      const bool addressFull = l.perAddress && impl_->perAddress[client.ip] >= l.perAddress;
      const bool allFull = l.total && impl_->sessions.size() >= l.total;
      if (!addressFull && !allFull) {
        s = std::make_shared<Session>(id, client);
        s->attach(this);
        impl_->sessions[id] = s;
        ++impl_->perAddress[client.ip];
        break;
      }
      if (attempt < 3) evict = impl_->abandoned(addressFull ? &client.ip : nullptr);
      if (!evict) {
        if (impl_->perAddress[client.ip] == 0) impl_->perAddress.erase(client.ip);
        return nullptr;
      }
    }
    evict->end();
  }
  if (impl_->moduleFactory) {
    // Made on the newcomers' threads before the session's first message, not on the
    // caller's: the web layer's threads read every browser's messages and must not wait
    // for a burst of new sessions' settings files.
    Session* raw = s.get();
    raw->post([this, raw] {
      try {
        raw->setModule(impl_->moduleFactory(*raw));
      } catch (const std::exception& e) {
        LogLine("session " + raw->id() + ": module could not be created: " + e.what());
        raw->end();
      } catch (...) {
        LogLine("session " + raw->id() + ": module could not be created");
        raw->end();
      }
    });
  }
  return s;
}

void SessionManager::setLimits(SessionLimits limits) {
  std::lock_guard lk(impl_->mu);
  impl_->limits = limits;
}

std::size_t SessionManager::sweepIdle(std::chrono::minutes idle) {
  return sweepIdle(std::chrono::duration_cast<std::chrono::steady_clock::duration>(idle));
}

std::size_t SessionManager::sweepIdle(std::chrono::steady_clock::duration idle) { return sweepIdle(idle, idle); }

std::size_t SessionManager::sweepIdle(std::chrono::steady_clock::duration idle,
                                      std::chrono::steady_clock::duration anonymousIdle) {
  std::vector<std::shared_ptr<Session>> idleOnes;
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lk(impl_->mu);
    for (const auto& [id, s] : impl_->sessions)
      if (!s->connected() && now - s->lastActive() > (s->loggedIn() ? idle : anonymousIdle)) idleOnes.push_back(s);
  }
  for (auto& s : idleOnes) s->end();
  return idleOnes.size();
}

std::size_t SessionManager::count() const {
  std::lock_guard lk(impl_->mu);
  return impl_->sessions.size();
}

void SessionManager::endAll() {
  std::vector<std::shared_ptr<Session>> all;
  {
    std::lock_guard lk(impl_->mu);
    for (const auto& [id, s] : impl_->sessions) all.push_back(s);
  }
  for (auto& s : all) s->end();
}

void SessionManager::setModuleFactory(std::function<std::shared_ptr<void>(Session&)> factory) {
  impl_->moduleFactory = std::move(factory);
}
void SessionManager::setStartHook(std::function<void(Session&)> hook) { impl_->startHook = std::move(hook); }
void SessionManager::setUnitOfWork(UnitOfWork uow) { impl_->uow = std::move(uow); }
// Servers starting on several threads at once (tests) each set it. A lock of its own: a
// session asks for it while holding its own lock.
void SessionManager::setFilesRoot(std::filesystem::path root) {
  std::lock_guard lk(impl_->rootMu);
  impl_->filesRoot = std::move(root);
}
std::filesystem::path SessionManager::filesRoot() const {
  std::lock_guard lk(impl_->rootMu);
  return impl_->filesRoot;
}
void SessionManager::setWorkerCount(unsigned n) { impl_->workerCount = n; }
void SessionManager::setSideWorkerCount(unsigned n) {
  std::lock_guard lk(impl_->amu);
  impl_->asideCount = n;
}

void SessionManager::runAside(std::function<void()> job) {
  {
    std::lock_guard lk(impl_->amu);
    if (impl_->asideStopping) return;  // shut down: the job is dropped
    if (impl_->asideWorkers.empty()) {
      const unsigned n = impl_->asideCount ? impl_->asideCount
                                           : std::clamp(std::thread::hardware_concurrency() / 4, 1u, 4u);
      impl_->asideLimit = n + 16;
      for (unsigned i = 0; i < n; ++i) impl_->addAsideWorker();
      impl_->asideWatch = std::thread([this] { impl_->watchAside(); });
    }
    impl_->aside.push_back({std::move(job), std::chrono::steady_clock::now()});
  }
  impl_->acv.notify_one();
  impl_->asideWatchCv.notify_one();
}

void SessionManager::schedule(std::shared_ptr<Session> s) {
  {
    std::lock_guard lk(impl_->qmu);
    if (impl_->stopping) return;  // shut down: nothing runs any more
    impl_->startWorkers();
    impl_->enqueue(std::move(s));
  }
}

void SessionManager::forget(const std::string& id) {
  std::shared_ptr<Session> s;
  {
    std::lock_guard lk(impl_->mu);
    auto it = impl_->sessions.find(id);
    if (it == impl_->sessions.end()) return;
    s = std::move(it->second);
    impl_->sessions.erase(it);
    auto n = impl_->perAddress.find(s->client().ip);
    if (n != impl_->perAddress.end() && --n->second == 0) impl_->perAddress.erase(n);
  }
  // The session is freed when the last holder lets go (a worker may still be running it).
}

const UnitOfWork& SessionManager::unitOfWork() const { return impl_->uow; }
const std::function<std::shared_ptr<void>(Session&)>& SessionManager::moduleFactory() const {
  return impl_->moduleFactory;
}
const std::function<void(Session&)>& SessionManager::startHook() const { return impl_->startHook; }

SessionManager& Sessions() {
  static SessionManager manager;
  return manager;
}

}  // namespace ui
