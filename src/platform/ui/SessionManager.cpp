#include "platform/ui/SessionManager.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/ui/Log.h"

namespace ui {

struct SessionManager::Impl {
  mutable std::mutex mu;
  std::map<std::string, std::shared_ptr<Session>> sessions;
  std::function<std::shared_ptr<void>(Session&)> moduleFactory;
  std::function<void(Session&)> startHook;
  UnitOfWork uow;
  mutable std::mutex rootMu;
  std::filesystem::path filesRoot = std::filesystem::temp_directory_path() / "kestrum-files";
  unsigned workerCount = 0;

  // Worker pool: sessions with queued messages wait here; a session is queued at most once
  // at a time, so its messages run one after the other.
  std::mutex qmu;
  std::condition_variable qcv;
  std::deque<std::shared_ptr<Session>> ready;
  std::vector<std::thread> workers;
  bool stopping = false;

  void startWorkers() {
    if (!workers.empty()) return;
    unsigned n = workerCount ? workerCount : std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) workers.emplace_back([this] { work(); });
  }

  void work() {
    for (;;) {
      std::shared_ptr<Session> s;
      {
        std::unique_lock lk(qmu);
        qcv.wait(lk, [&] { return stopping || !ready.empty(); });
        if (stopping) return;
        s = std::move(ready.front());
        ready.pop_front();
      }
      // A few messages per turn, then back to the end of the line so that one busy
      // session does not hold a worker forever.
      bool more = true;
      for (int i = 0; i < 8 && more && !stoppingNow(); ++i) more = s->runQueued();
      if (more) {
        std::lock_guard lk(qmu);
        if (stopping) continue;
        ready.push_back(std::move(s));
        qcv.notify_one();
      }
    }
  }

  bool stoppingNow() {
    std::lock_guard lk(qmu);
    return stopping;
  }

  void stopWorkers() {
    std::vector<std::thread> joining;
    std::deque<std::shared_ptr<Session>> dropped;
    {
      std::lock_guard lk(qmu);
      stopping = true;
      dropped.swap(ready);
      joining.swap(workers);
    }
    qcv.notify_all();
    for (auto& t : joining) t.join();
  }
};

SessionManager::SessionManager() : impl_(std::make_unique<Impl>()) {}

SessionManager::~SessionManager() { impl_->stopWorkers(); }

void SessionManager::shutdown() {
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
  {
    std::lock_guard lk(impl_->mu);
    if (auto it = impl_->sessions.find(id); it != impl_->sessions.end()) return it->second;
    s = std::make_shared<Session>(id, client);
    s->attach(this);
    impl_->sessions[id] = s;
  }
  if (impl_->moduleFactory) {
    SessionScope scope(s.get());
    try {
      s->setModule(impl_->moduleFactory(*s));
    } catch (const std::exception& e) {
      LogLine("session " + id + ": module could not be created: " + e.what());
      forget(id);
      throw;
    }
  }
  return s;
}

std::size_t SessionManager::sweepIdle(std::chrono::minutes idle) {
  return sweepIdle(std::chrono::duration_cast<std::chrono::steady_clock::duration>(idle));
}

std::size_t SessionManager::sweepIdle(std::chrono::steady_clock::duration idle) {
  std::vector<std::shared_ptr<Session>> idleOnes;
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lk(impl_->mu);
    for (const auto& [id, s] : impl_->sessions)
      if (!s->connected() && now - s->lastActive() > idle) idleOnes.push_back(s);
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

void SessionManager::schedule(std::shared_ptr<Session> s) {
  {
    std::lock_guard lk(impl_->qmu);
    if (impl_->stopping) return;  // shut down: nothing runs any more
    impl_->startWorkers();
    impl_->ready.push_back(std::move(s));
  }
  impl_->qcv.notify_one();
}

void SessionManager::forget(const std::string& id) {
  std::shared_ptr<Session> s;
  {
    std::lock_guard lk(impl_->mu);
    auto it = impl_->sessions.find(id);
    if (it == impl_->sessions.end()) return;
    s = std::move(it->second);
    impl_->sessions.erase(it);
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
