#pragma once
// All browser sessions of the process, and the worker pool that runs their events.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ClientInfo.h"
#include "platform/ui/Session.h"

namespace ui {

// Caps on the number of sessions (0: none). A pharmacy with a few hundred users never
// meets the defaults the program sets; a client opening sessions by the thousand does.
struct SessionLimits {
  std::size_t total = 0;
  std::size_t perAddress = 0;
};

class SessionManager {
 public:
  SessionManager();
  ~SessionManager();
  SessionManager(const SessionManager&) = delete;
  SessionManager& operator=(const SessionManager&) = delete;

  std::shared_ptr<Session> find(const std::string& id);
  // Creates the session with the id the web layer drew and registers it; its module is made
  // by the factory on the workers, before its first message runs. An id already in use
  // returns the existing session. At a cap, the session
  // of that address (else of any) that was left longest ago without anyone logging in is
  // ended to make room; when there is none, nothing is made and the answer is null.
  std::shared_ptr<Session> create(const std::string& id, const ClientInfo& client);
  void setLimits(SessionLimits limits);
  // Ends sessions without a connection and idle for longer than idle; returns how many.
  // Sessions in which nobody logged in end after anonymousIdle instead.
  std::size_t sweepIdle(std::chrono::minutes idle);
  std::size_t sweepIdle(std::chrono::steady_clock::duration idle);
  std::size_t sweepIdle(std::chrono::steady_clock::duration idle, std::chrono::steady_clock::duration anonymousIdle);
  std::size_t count() const;
  // Ends every session (process shutdown).
  void endAll();
  // Process shutdown: events already running finish (their unit of work commits or rolls
  // back as usual), messages not yet started are dropped, the workers stop, and every
  // session ends. Nothing runs a session's event afterwards. Safe to call twice.
  void shutdown();

  // ---- set once at start-up by the program --------------------------------------------
  // Makes the program's module of a new session (runs with the session current).
  void setModuleFactory(std::function<std::shared_ptr<void>(Session&)> factory);
  // Runs at the first "hello" of a session that has no open form: opens its first form.
  void setStartHook(std::function<void(Session&)> hook);
  void setUnitOfWork(UnitOfWork uow);
  // Where the per-session download folders live (<root>/<session id>/).
  void setFilesRoot(std::filesystem::path root);
  std::filesystem::path filesRoot() const;
  // Number of worker threads (before the first event; default: hardware threads, at least 2).
  // Sessions nobody logged in to yet (new tabs, logins) have half as many threads of their
  // own, below the workers in the system's order; when a logged-in session waits for a
  // worker because long events hold them all, reserve workers join for the logged-in
  // sessions.
  void setWorkerCount(unsigned n);
  // Number of threads of the side pool for slow work (Session::offload), before its first
  // use; default: a quarter of the hardware threads, between 1 and 4. They run below the
  // workers in the system's order. When long work (a transfer, a mail, a backup) holds them
  // all and a job waits behind it, another thread joins, so a login's hash is never held up.
  void setSideWorkerCount(unsigned n);

  // Used by Session.
  void schedule(std::shared_ptr<Session> s);
  void runAside(std::function<void()> job);
  void forget(const std::string& id);
  const UnitOfWork& unitOfWork() const;
  const std::function<std::shared_ptr<void>(Session&)>& moduleFactory() const;
  const std::function<void(Session&)>& startHook() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The process's session manager.
SessionManager& Sessions();

}  // namespace ui
