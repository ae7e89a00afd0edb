#pragma once
// One browser session: its forms, its dialogs, its language, the module the program hangs on
// it, and the queue of client messages that run one at a time.
//
// The web layer only uses the part marked "web side"; screens and the session module use the
// rest through Session::current(), which is set on the thread that runs the session's event.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/db/AnswerLimit.h"
#include "platform/ui/ClientInfo.h"
#include "platform/ui/Log.h"

namespace ui {

class Form;
class Component;
class Writer;
class Session;
class SessionManager;
namespace testing {
class TestSession;
}

// The data layer's unit of work around each event: begun before the handler runs, committed
// when it returns, rolled back when it aborts or throws. Installed by the program (see
// SessionManager::setUnitOfWork); a session may carry its own (tests).
struct UnitOfWork {
  std::function<void(Session&)> begin;
  std::function<void(Session&)> commit;
  std::function<void(Session&)> rollback;
  // Whether the unit met another connection's since last asked (a deadlock, a serialization
  // failure), and forgets it: such an event is rolled back and run again a few times (when
  // nothing it did outlives the unit), then the user is asked to try again.
  std::function<bool(Session&)> conflicted;
  // Whether the database gave no answer in time since last asked, or could not be reached
  // (see db::Connection::takeSilence), and forgets it: an event that failed meeting it is
  // said in those words, whatever its own refusal said.
  std::function<db::Silence(Session&)> silence;
};

// A dialog as the browser shows it (see PROTOCOL.md, op "dialog").
struct DialogDecl {
  std::string kind;                                // error, info, warning, confirm, prompt
  std::string caption;
  std::string text;
  std::vector<std::pair<int, std::string>> buttons;  // modal result, caption
  int defaultResult = 0;
  // Prompts only.
  std::string inputType;                           // "" (none), "text", "int"
  std::string inputValue;
  std::int64_t minValue = 0, maxValue = 0;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(std::string id, ClientInfo client);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // ---- web side -------------------------------------------------------------------------
  const std::string& id() const;
  const ClientInfo& client() const;
  // The start page the browser asked for in its first hello ("entry"); "" for the main form.
  const std::string& entry() const;
  // Queues one client message (a JSON text); it runs later on the worker pool, after the
  // messages queued before it.
  void deliver(std::string json);
  // Where replies and pushes go. Null while the browser is disconnected: pushes then wait,
  // and the next "hello" receives the full state.
  void setSink(std::function<void(std::string json)> sink);
  // The session's own folder for files the browser downloads (created on first use, removed
  // when the session ends).
  std::filesystem::path filesDir();
  // Upload limit in bytes of an upload control, or -1 when the form or control does not
  // exist (the upload is then refused).
  std::int64_t uploadLimit(const std::string& form, const std::string& comp);
  // An upload was stored: runs the control's completion event as an event of this session.
  void uploaded(const std::string& form, const std::string& comp, const std::string& storedPath,
                const std::string& originalName);
  // Ends the session: frees its forms, dialogs and module (and with it its connection).
  void end();
  bool ended() const;
  std::chrono::steady_clock::time_point lastActive() const;
  bool connected() const;

  // Runs one client message now, on the calling thread (the worker pool uses this; so do
  // headless tests). Never throws.
  void process(const std::string& json);
  // Runs fn as an event of this session now (current session set, one unit of work, reply
  // ops pushed to the browser). Used for uploads and by tests.
  void runEvent(const std::function<void()>& fn);

  // ---- server side ----------------------------------------------------------------------
  // The session served by the calling thread, or null.
  static Session* current();

  // Judges something of the running event once its handler is done, before its unit of
  // work commits (failed false): a check that throws fails the event as a throw of the
  // handler would (its unit rolled back, its message shown). When the event failed, the
  // check runs after the rollback with failed true, and must not throw. Checks run in the
  // order asked. Outside an event it runs now, with failed false.
  void atEventEnd(std::function<void(bool failed)> check);
  // Whether an event of this session is running.
  bool inEvent() const;

  bool rtl() const;
  void setRtl(bool rtl);
  // Picks the text of the session language.
  const std::string& pick(const std::string& arabic, const std::string& english) const;

  // The program's module of this session (the ui layer does not know its type).
  void setModule(std::shared_ptr<void> module);
  const std::shared_ptr<void>& module() const;

  // Unit-of-work hooks of this session, overriding the manager's.
  void setUnitOfWork(UnitOfWork uow);

  // Forms, in opening order (the last is on top).
  std::vector<Form*> forms() const;
  Form* formById(std::string_view id) const;
  Form* formOfType(std::type_index type) const;
  Form* findFormCI(std::string_view name) const;

  // Queues one op for the reply of the running event (or a push when none is running).
  // fn writes the members of the op object, "op" included.
  void emit(const std::function<void(Writer&)>& fn);
  // Sends one op to the browser at once, as a push (progress of a long operation).
  void pushNow(const std::function<void(Writer&)>& fn);

  // Opens a dialog; the callback receives the modal result and the typed value.
  int openDialog(DialogDecl desc, std::function<void(int, const std::string&)> callback);
  std::size_t openDialogCount() const;

  // A file of filesDir() for the browser to download.
  void download(const std::string& fileName, const std::string& shownName = {});
  // The URL under which the browser gets a file of filesDir().
  std::string fileUrl(const std::string& fileName) const;

  // Ends this session and tells the browser to start a new one (language change).
  void restart();

  // Runs fn later as an event of this session, after the messages queued before it; its
  // changes reach the browser as a push. Any thread; nothing happens once the session ended.
  void post(std::function<void()> fn);
  // Slow work of the running event that must not hold the session workers (a password
  // hash): `work` runs on the manager's side pool, without a current session and without
  // touching the session, and `then` gets its result in a later event of this session
  // (nullopt when the work threw). Without a manager (headless tests) the work runs here
  // and `then` after the event.
  template <class R>
  void offload(std::function<R()> work, std::function<void(std::optional<R>)> then) {
    offloadJob([work = std::move(work), then = std::move(then)]() mutable -> std::function<void()> {
      std::optional<R> result;
      try {
        result = work();
      } catch (const std::exception& e) {
        LogLine(std::string("work handed aside failed: ") + e.what());
      } catch (...) {
        LogLine("work handed aside failed with an exception of an unknown kind");
      }
      return [then = std::move(then), result = std::move(result)]() mutable { then(std::move(result)); };
    });
  }

  // The session holds a user who logged in (set by the login, cleared at logout): a session
  // that never did ends soon after its browser goes (see SessionManager::sweepIdle).
  void setLoggedIn(bool on);
  bool loggedIn() const;

  // ---- forms (used by Form) -------------------------------------------------------------
  std::string nextFormId();
  void adoptForm(std::shared_ptr<Form> form);
  void formClosed(Form& form);
  void bringToFront(Form& form);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  friend class SessionManager;
  friend class testing::TestSession;  // runs queued uploads on the test's thread
  // The work of process(), which keeps whatever this throws from its caller.
  void processMessage(const std::string& json);
  // Worker side (SessionManager): runs one queued message; false when none was left.
  bool runQueued();
  // Closed forms are kept until the session ends instead of being freed after their
  // event, so that a test may still ask a form it holds whether it closed.
  void keepClosedForms();
  void attach(SessionManager* manager);
  // The work of offload(): returns the continuation to post.
  void offloadJob(std::function<std::function<void()>()> job);
  // Headless: waits while offloaded work is out and nothing is queued; true when a job is
  // queued to run (TestSession runs them on its thread).
  bool waitForPosted();
};

// Makes s the current session of this thread for the scope's lifetime.
class SessionScope {
 public:
  explicit SessionScope(Session* s);
  ~SessionScope();
  SessionScope(const SessionScope&) = delete;
  SessionScope& operator=(const SessionScope&) = delete;

 private:
  Session* previous_;
};

}  // namespace ui
