#include "platform/ui/Session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <typeinfo>
#include <unordered_map>

#include "platform/db/AnswerLimit.h"
#include "platform/db/DatasetError.h"
#include "platform/sys/TextCharacters.h"
#include "platform/ui/Abort.h"
#include "platform/ui/DatabaseFailure.h"
#include "platform/ui/Form.h"
#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SessionManager.h"
#include "platform/ui/detail/Json.h"
#include "platform/ui/detail/PropHashes.h"

namespace ui {

using detail::json;

namespace {
thread_local Session* tlsCurrent = nullptr;
constexpr std::size_t kMaxMessageBytes = 1u << 20;
constexpr int kMaxMessageDepth = 32;

std::int64_t nowTicks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// A browser may still send an event or two for a form the server has just closed (the
// focus leaving it, a key released after the click that closed it) before the close
// reaches the page. Such late events are dropped quietly for this long after the close.
constexpr auto kLateEventWindow = std::chrono::seconds(10);
constexpr std::size_t kLateEventForms = 32;

// What a log line quotes of a browser's message or of a refusal built from it: its first
// few hundred bytes (cut between characters) and its length, never a whole megabyte a line.
std::string ForLog(const std::string& text) {
  constexpr std::size_t kQuoted = 300;
  if (text.size() <= kQuoted) return text;
  return sys::CutText(text, kQuoted) + " (" + std::to_string(text.size()) + " bytes)";
}

// Lines only worth writing while looking into the protocol (KESTRUM_DEBUG_LOG set).
void debugLine(const std::string& line) {
  static const bool on = [] {
    const char* v = std::getenv("KESTRUM_DEBUG_LOG");
    return v && *v && std::string(v) != "0";
  }();
  if (on) LogLine("debug: " + line);
}

// An integer member that fits an int; nullopt when absent, not an integer or out of range.
std::optional<int> intMember(const json& msg, const char* key) {
  if (!msg.contains(key) || !msg[key].is_number_integer()) return std::nullopt;
  const json& v = msg[key];
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    return u <= static_cast<std::uint64_t>(INT_MAX) ? std::optional<int>(static_cast<int>(u)) : std::nullopt;
  }
  const auto i = v.get<std::int64_t>();
  return i >= INT_MIN && i <= INT_MAX ? std::optional<int>(static_cast<int>(i)) : std::nullopt;
}

json buildOp(const std::function<void(Writer&)>& fn) {
  json op = json::object();
  detail::JsonWriter w(op);
  fn(w);
  return op;
}

json propsOf(const Component& c) {
  json p = json::object();
  detail::JsonWriter w(p);
  c.writeProps(w);
  return p;
}

json describe(const Component& c) {
  json node = json::object();
  node["name"] = c.name();
  node["type"] = c.type();
  node["props"] = propsOf(c);
  json kids = json::array();
  for (const Component* k : c.children()) kids.push_back(describe(*k));
  node["children"] = std::move(kids);
  return node;
}

// What a caught exception says, for the log.
std::string CaughtText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception of an unknown kind";
  }
}

json dialogOp(int id, const DialogDecl& d) {
  json op = {{"op", "dialog"}, {"id", id}, {"kind", d.kind}, {"caption", d.caption},
             {"text", d.text}, {"default", d.defaultResult}};
  json buttons = json::array();
  for (const auto& [result, caption] : d.buttons) buttons.push_back({{"result", result}, {"caption", caption}});
  op["buttons"] = std::move(buttons);
  if (!d.inputType.empty()) {
    json input = {{"type", d.inputType}, {"value", d.inputValue}};
    if (d.inputType == "int") {
      input["min"] = d.minValue;
      input["max"] = d.maxValue;
    }
    op["input"] = std::move(input);
  }
  return op;
}
}  // namespace

struct Session::Impl {
  std::string id;
  ClientInfo client;
  SessionManager* manager = nullptr;

  // Shared with the web threads.
  mutable std::mutex mu;
  std::deque<std::function<void()>> inbox;
  bool scheduled = false;
  std::function<void(std::string)> sink;
  std::vector<json> pendingPush;
  std::map<std::pair<std::string, std::string>, std::int64_t> uploadLimits;
  std::atomic<bool> ended{false};
  std::atomic<bool> loggedIn{false};
  std::atomic<std::int64_t> lastActive{nowTicks()};
  // Offloaded work still out (under mu), and a signal for headless sessions when a
  // continuation was posted or the last work came back.
  int outside = 0;
  std::condition_variable posted;

  // Owned by the session's thread.
  bool rtl = false;
  std::string entry;  // the page the browser asked for at its first hello ("" = the main form)
  std::shared_ptr<void> module;
  std::optional<UnitOfWork> uow;
  std::vector<std::shared_ptr<Form>> forms;      // opening order, last on top
  std::vector<std::shared_ptr<Form>> graveyard;  // closed during the running event
  bool keepClosed = false;
  std::vector<std::shared_ptr<Form>> kept;  // closed forms, with keepClosed

  // Frees the forms closed during the event that ended (or keeps them, for tests).
  void buryClosed() {
    if (keepClosed)
      for (auto& f : graveyard) kept.push_back(std::move(f));
    graveyard.clear();
  }
  int formCounter = 0;
  // Forms the browser was showing that closed lately, with when they closed.
  std::deque<std::pair<std::string, std::chrono::steady_clock::time_point>> lateForms;
  bool inEvent = false;
  json ops = json::array();
  // What the running event asked to judge once its handler is done (Session::atEventEnd).
  std::vector<std::function<void(bool)>> endChecks;

  // The end checks in the order asked: with failed false each may throw, which fails the
  // event (the checks not yet run then run as after a failure); with failed true none may.
  void runEndChecks(bool failed) {
    while (!endChecks.empty()) {
      auto check = std::move(endChecks.front());
      endChecks.erase(endChecks.begin());
      if (!failed) {
        check(false);
        continue;
      }
      try {
        check(true);
      } catch (const std::exception& e) {
        LogLine("session " + id + ": a check at the end of a failed event threw: " + e.what());
      } catch (...) {
        LogLine("session " + id + ": a check at the end of a failed event threw");
      }
    }
  }
  // What the browser was last sent of each component: a hash of each property's name and
  // one of its value, sorted by name, and the hash of the whole writeProps that matches
  // them (unknown after the browser reported a typed text). A session keeps it for every
  // component it shows, so it must be small: the properties themselves, kept as JSON, took
  // several times the form's own memory.
  struct SentProps {
    std::vector<detail::PropHash> props;
    std::uint64_t whole = 0;
    bool wholeKnown = false;
  };
  std::unordered_map<const Component*, SentProps> sentProps;
  struct Dialog {
    DialogDecl desc;
    std::function<void(int, const std::string&)> callback;
  };
  std::map<int, Dialog> dialogs;
  int nextDialog = 1;
  // Grows with everything an event does that outlives its unit of work (a push sent at
  // once, work handed aside or posted, a form closed): such an event is not run again
  // after a conflict.
  std::atomic<std::uint64_t> leftEvent{0};
  static constexpr int kConflictAttempts = 3;

  // Forgets the dialogs opened from `mark` on, and their ops not yet sent.
  void dropDialogsSince(int mark) {
    for (auto it = dialogs.lower_bound(mark); it != dialogs.end();) it = dialogs.erase(it);
    json kept = json::array();
    for (auto& op : ops)
      if (!(op.value("op", "") == "dialog" && op.value("id", 0) >= mark)) kept.push_back(std::move(op));
    ops = std::move(kept);
  }
  std::filesystem::path filesDir;
  bool restartAfterReply = false;
  // The last event was refused (rolled back). A command the browser sent as part of the same
  // act of the user ("chain") is then dropped: one key or click gives at most one message.
  bool lastFailed = false;

  void send(const json& msg) {
    std::function<void(std::string)> s;
    {
      std::lock_guard lk(mu);
      s = sink;
    }
    if (s) s(msg.dump(-1, ' ', false, json::error_handler_t::replace));
  }

  void push(json op) {
    std::function<void(std::string)> s;
    {
      std::lock_guard lk(mu);
      s = sink;
      if (!s) {
        pendingPush.push_back(std::move(op));
        return;
      }
    }
    json msg = {{"t", "push"}, {"ops", json::array({std::move(op)})}};
    s(msg.dump(-1, ' ', false, json::error_handler_t::replace));
  }

  // A message reached a session that has already ended: a tab reconnected to it just as
  // a language change or the idle sweep ended it. Unanswered, that tab would wait for ever
  // on a blank page; told to start again, it opens a new session.
  void tellEnded() {
    send(json{{"t", "push"}, {"ops", json::array({json{{"op", "session.restart"}}})}});
  }

  const UnitOfWork& unitOfWork() const {
    static const UnitOfWork none;
    if (uow) return *uow;
    return manager ? manager->unitOfWork() : none;
  }

  void rememberClosed(const std::string& formId) {
    const auto now = std::chrono::steady_clock::now();
    while (!lateForms.empty() && (now - lateForms.front().second > kLateEventWindow || lateForms.size() >= kLateEventForms))
      lateForms.pop_front();
    lateForms.emplace_back(formId, now);
  }

  bool closedLately(const std::string& formId) const {
    const auto now = std::chrono::steady_clock::now();
    for (const auto& [id, at] : lateForms)
      if (id == formId && now - at <= kLateEventWindow) return true;
    return false;
  }

  void forgetForm(const Form& f) {
    sentProps.erase(&f);
    for (const auto& c : f.components()) sentProps.erase(c.get());
  }

  // The browser shows the text it reports having typed: a handler that puts back the text
  // the browser had before (a refused entry) must send it again.
  void noteTyped(const Component& c, const std::string& text) {
    auto it = sentProps.find(&c);
    if (it == sentProps.end()) return;
    const std::uint64_t key = detail::propKeyHash("text");
    auto& props = it->second.props;
    auto at = std::lower_bound(props.begin(), props.end(), detail::PropHash{key, 0});
    if (at != props.end() && at->first == key) {
      at->second = detail::propTextHash(text);
      // The component's properties no longer match what the browser shows: the next reply
      // compares them one by one.
      it->second.wholeKnown = false;
    }
  }

  // Hashes of a component's properties, written straight from the component: every
  // component is looked at after each event, and few of them changed.
  detail::PropHashWriter hasher;
  std::vector<detail::PropHash> fingerprint(const Component& c) {
    hasher.reset();
    c.writeProps(hasher);
    return hasher.take();
  }
  detail::WritePropsHash wholeHasher;
  std::uint64_t wholeHash(const Component& c) {
    wholeHasher.reset();
    c.writeProps(wholeHasher);
    return wholeHasher.take();
  }
  void remember(const Component& c) {
    SentProps& s = sentProps[&c];
    s.props = fingerprint(c);
    s.whole = wholeHash(c);
    s.wholeKnown = true;
  }

  void snapshot(const Form& f) {
    remember(f);
    for (const auto& c : f.components()) remember(*c);
  }

  json openOp(const Form& f) {
    json d = describe(f);
    d["id"] = f.id();
    d["cls"] = typeid(f).name();
    return json{{"op", "form.open"}, {"form", std::move(d)}};
  }

  // What went wrong while the forms were drawn for the browser (a component whose values
  // could not be written); said once after the draw.
  bool drawFailed = false;
  void drawFailure(const std::string& what) {
    LogLine("session " + id + ": " + what + " could not be drawn: " + CaughtText());
    drawFailed = true;
  }
  // Tells the user, in the session's language, that part of the screen could not be shown.
  // A part that read the database while it gave no answer or could not be reached is said in
  // those words once: what the draw said of it (the boxes opened from drawMark on) goes, and
  // nothing more is said when the event already said it (silenceTold).
  void sayDrawFailed(Session& self, bool silenceTold = false, int drawMark = -1) {
    if (!drawFailed) return;
    drawFailed = false;
    db::Silence silence = db::Silence::None;
    try {
      if (const UnitOfWork& u = unitOfWork(); u.silence) silence = u.silence(self);
    } catch (...) {
    }
    try {
      if (silence != db::Silence::None || silenceTold) {
        if (drawMark >= 0) dropDialogsSince(drawMark);
        if (!silenceTold) ShowMessage(MsgKind::Error, DatabaseSilenceText(silence));
        return;
      }
      ShowMessage(MsgKind::Error,
                  self.pick("تعذر عرض جزء من الشاشة، ولم يُحفظ شيء بسببه. التفاصيل في سجل البرنامج.",
                            "Part of the screen could not be shown; nothing was saved because of it. "
                            "The details are in the program's log."));
    } catch (...) {
      LogLine("session " + id + ": the message about the screen could not be shown: " + CaughtText());
    }
  }

  // Differences between what the browser shows and the forms now. A component that cannot
  // be written is left as the browser last saw it, and the others are drawn.
  json sync() {
    json out = json::array();
    std::vector<Form*> opened;
    std::vector<Component*> touched;
    for (const auto& fp : forms) {
      Form& f = *fp;
      if (f.needsOpen()) {
        try {
          json op = openOp(f);
          out.push_back(std::move(op));
          f.markSent(true);
          snapshot(f);
          opened.push_back(&f);
        } catch (...) {
          drawFailure("form " + f.name());
        }
        continue;
      }
      if (!f.sent()) continue;
      auto diff = [&](const Component& c, bool isForm) {
        // Most components wrote the same as last time: one hash tells, without a closer look.
        const std::uint64_t whole = wholeHash(c);
        SentProps& sent = sentProps[&c];
        if (sent.wholeKnown && sent.whole == whole) return;
        std::vector<detail::PropHash> fresh = fingerprint(c);
        auto& before = sent.props;
        std::vector<std::uint64_t> changedKeys;
        for (const detail::PropHash& h : fresh) {
          auto was = std::lower_bound(before.begin(), before.end(), detail::PropHash{h.first, 0});
          if (was == before.end() || *was != h) changedKeys.push_back(h.first);
        }
        if (!changedKeys.empty()) {
          // Only a component that changed is written out as JSON, for the members that did.
          json& op = out.emplace_back(json::object());
          op["op"] = isForm ? "form.set" : "set";
          op["form"] = f.id();
          if (!isForm) op["comp"] = c.name();
          json& changed = op["props"] = json::object();
          detail::ChangedPropsWriter pick(changed, changedKeys);
          c.writeProps(pick);
          before = std::move(fresh);
        }
        // Every member written now matches what was sent; the whole hash stands for them.
        sent.whole = whole;
        sent.wholeKnown = true;
      };
      auto guarded = [&](const Component& c, bool isForm) {
        const std::size_t mark = out.size();
        try {
          diff(c, isForm);
        } catch (...) {
          if (out.size() > mark) out.erase(out.begin() + static_cast<std::ptrdiff_t>(mark), out.end());
          drawFailure(f.name() + "." + c.name());
        }
      };
      guarded(f, true);
      for (const auto& c : f.components()) guarded(*c, false);
    }
    // Extra ops of components (grid rows) go after the property changes.
    for (const auto& fp : forms) {
      if (!fp->sent()) continue;
      bool justOpened = std::find(opened.begin(), opened.end(), fp.get()) != opened.end();
      for (const auto& c : fp->components()) {
        try {
          c->afterSync(justOpened);
        } catch (...) {
          drawFailure(fp->name() + "." + c->name());
        }
      }
    }
    // Upload limits, for the web threads.
    std::map<std::pair<std::string, std::string>, std::int64_t> limits;
    for (const auto& fp : forms)
      for (const auto& c : fp->components()) {
        try {
          if (std::int64_t l = c->uploadLimitBytes(); l >= 0) limits[{fp->id(), c->name()}] = l;
        } catch (...) {
          drawFailure(fp->name() + "." + c->name());
        }
      }
    {
      std::lock_guard lk(mu);
      uploadLimits = std::move(limits);
    }
    return out;
  }

  // Runs fn as one event: current session, unit of work, error handling; returns the ops
  // for the browser. A refusal's text goes to `refused`.
  json runCollect(Session& self, const std::function<void()>& fn, std::string& refused) {
    SessionScope scope(&self);
    const bool nested = inEvent;
    // Someone waits on the event: the database answers its statements within the limit or
    // the event fails in words (see AnswerLimit.h).
    std::optional<db::ScopedAnswerLimit> answerLimit;
    if (!nested) answerLimit.emplace(db::EventAnswerLimit());
    inEvent = true;
    json queued = json::array();
    std::swap(queued, ops);
    // Whatever escapes below (it should not) leaves the session as it was before the event.
    struct Unwind {
      Impl& m;
      bool nested;
      json& queued;
      bool done = false;
      ~Unwind() {
        if (done) return;
        m.ops = std::move(queued);
        m.inEvent = nested;
        m.endChecks.clear();
      }
    } unwind{*this, nested, queued};
    const UnitOfWork& u = unitOfWork();
    auto rollback = [&] {
      try {
        if (u.rollback) u.rollback(self);
      } catch (const std::exception& e) {
        LogLine("session " + id + ": rollback failed: " + e.what());
      } catch (...) {
        LogLine("session " + id + ": rollback failed");
      }
    };
    auto takeConflict = [&] {
      try {
        return u.conflicted && u.conflicted(self);
      } catch (...) {
        return false;
      }
    };
    auto takeSilence = [&] {
      try {
        return u.silence ? u.silence(self) : db::Silence::None;
      } catch (...) {
        return db::Silence::None;
      }
    };
    takeConflict();  // one left by work outside this event is not this event's
    if (!nested) takeSilence();
    bool failedAtLast = false;
    bool silenceTold = false;  // the user read that the database did not answer
    // A nested event judges its own end checks; the outer event's wait for its end.
    std::vector<std::function<void(bool)>> outerChecks;
    std::swap(outerChecks, endChecks);
    for (int attempt = 1;; ++attempt) {
      endChecks.clear();
      const int dialogMark = nextDialog, formMark = formCounter;
      const std::uint64_t leftMark = leftEvent;
      std::optional<std::string> failure;  // an exception's text, shown when it was no conflict
      std::optional<std::string> datasetText;  // a dataset's refusal, in the user's words
      bool failed = false, unknown = false;
      try {
        if (u.begin) u.begin(self);
        fn();
        runEndChecks(false);
      } catch (const Abort&) {
        failed = true;
      } catch (const Refused& r) {
        failed = true;
        refused = r.what();
      } catch (const db::DatasetError& e) {
        failed = true;
        datasetText = DatasetErrorText(e);
      } catch (const std::exception& e) {
        failed = true;
        failure = e.what();
      } catch (...) {
        failed = unknown = true;
      }
      bool conflict = takeConflict();
      failedAtLast = failed || conflict;
      if (failed || conflict) {
        rollback();
        runEndChecks(true);
      } else if (u.commit) {
        try {
          u.commit(self);
        } catch (const db::DatasetError& e) {
          rollback();
          datasetText = DatasetErrorText(e);
          conflict = takeConflict();
          failedAtLast = true;
        } catch (const std::exception& e) {
          rollback();
          failure = e.what();
          conflict = takeConflict();
          failedAtLast = true;
        } catch (...) {
          rollback();
          unknown = true;
          conflict = takeConflict();
          failedAtLast = true;
        }
      }
      // A database that gave no answer in time, or could not be reached, is what the user
      // reads of a failed event: whatever the screen made of the failed statement (a read
      // taken for a refusal, the database's own text) is dropped.
      const db::Silence silence = failedAtLast && !nested ? takeSilence() : db::Silence::None;
      if (silence != db::Silence::None && !conflict) {
        silenceTold = true;
        dropDialogsSince(dialogMark);
        refused.clear();
        LogLine("session " + id + (silence == db::Silence::Overran
                                       ? ": the event failed: a statement's work ran past the answer limit"
                                       : ": the event failed: the database did not answer in time or cannot be reached"));
        ShowMessage(MsgKind::Error, DatabaseSilenceText(silence));
      } else if (conflict) {
        // The unit met another session's (a deadlock, a serialization failure) and was
        // rolled back whole. What this attempt said goes with it. The event runs again when
        // it did nothing that outlives the unit (opened or closed a form, pushed, handed
        // work aside), as the user pressing again would; else, and after the last attempt,
        // the user is asked to try again.
        dropDialogsSince(dialogMark);
        const bool again = attempt < kConflictAttempts && formCounter == formMark && leftEvent == leftMark;
        LogLine("session " + id + ": the unit of work met another's (attempt " + std::to_string(attempt) + ")" +
                (again ? "; running the event again" : ""));
        if (again) {
          ops = json::array();
          refused.clear();
          std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
          continue;
        }
        refused.clear();
        ShowMessage(MsgKind::Error,
                    self.pick("كان مستخدم آخر يغيّر البيانات نفسها في اللحظة ذاتها، فلم يُحفظ شيء. أعد المحاولة.",
                              "Another user was changing the same data at the same moment, so nothing was saved. "
                              "Please try again."));
      } else if (datasetText) {
        ShowMessage(MsgKind::Error, *datasetText);
      } else if (unknown) {
        LogLine("session " + id + ": event failed with an unknown exception");
        ShowMessage(MsgKind::Error, self.pick("حدث خطأ غير معروف", "An unknown error occurred"));
      } else if (failure) {
        // What a library, the OS or the database said is for the log; the user reads what it
        // means for the data.
        LogLine("session " + id + ": event failed: " + *failure);
        ShowMessage(MsgKind::Error, self.pick("تعذر إتمام العملية، ولم يُحفظ شيء منها. التفاصيل في سجل البرنامج.",
                                              "The operation could not be completed and nothing of it was saved. "
                                              "The details are in the program's log."));
      }
      break;
    }
    endChecks = std::move(outerChecks);
    if (!nested) lastFailed = failedAtLast;
    const int drawMark = nextDialog;
    json out = sync();
    if (!nested) sayDrawFailed(self, silenceTold, drawMark);
    for (auto& op : ops) out.push_back(std::move(op));
    ops = std::move(queued);
    inEvent = nested;
    unwind.done = true;
    if (!nested) buryClosed();
    return out;
  }
};

// ---------------------------------------------------------------------------------------

Session::Session(std::string id, ClientInfo client) : impl_(std::make_unique<Impl>()) {
  impl_->id = std::move(id);
  impl_->client = std::move(client);
}

Session::~Session() {
  SessionScope scope(this);
  impl_->dialogs.clear();
  impl_->forms.clear();
  impl_->graveyard.clear();
  impl_->kept.clear();
  impl_->module.reset();
  if (!impl_->filesDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(impl_->filesDir, ec);
  }
}

const std::string& Session::id() const { return impl_->id; }
const ClientInfo& Session::client() const { return impl_->client; }
const std::string& Session::entry() const { return impl_->entry; }

void Session::deliver(std::string msg) {
  if (impl_->ended) return impl_->tellEnded();
  impl_->lastActive = nowTicks();
  bool schedule = false;
  {
    std::lock_guard lk(impl_->mu);
    impl_->inbox.push_back([this, m = std::move(msg)] { process(m); });
    if (!impl_->scheduled && impl_->manager) {
      impl_->scheduled = true;
      schedule = true;
    }
  }
  if (schedule) {
    impl_->manager->schedule(shared_from_this());
  } else if (!impl_->manager) {
    // A session outside any manager runs its messages on the caller's thread.
    for (;;) {
      std::function<void()> job;
      {
        std::lock_guard lk(impl_->mu);
        if (impl_->inbox.empty()) break;
        job = std::move(impl_->inbox.front());
        impl_->inbox.pop_front();
      }
      job();
    }
  }
}

void Session::setSink(std::function<void(std::string)> sink) {
  std::lock_guard lk(impl_->mu);
  impl_->sink = std::move(sink);
  impl_->lastActive = nowTicks();
}

bool Session::connected() const {
  std::lock_guard lk(impl_->mu);
  return static_cast<bool>(impl_->sink);
}

std::filesystem::path Session::filesDir() {
  std::lock_guard lk(impl_->mu);
  if (impl_->filesDir.empty()) {
    std::filesystem::path root = impl_->manager ? impl_->manager->filesRoot()
                                                : std::filesystem::temp_directory_path() / "kestrum-files";
    impl_->filesDir = root / impl_->id;
  }
  std::filesystem::create_directories(impl_->filesDir);
  return impl_->filesDir;
}

std::int64_t Session::uploadLimit(const std::string& form, const std::string& comp) {
  std::lock_guard lk(impl_->mu);
  auto it = impl_->uploadLimits.find({form, comp});
  return it == impl_->uploadLimits.end() ? -1 : it->second;
}

void Session::uploaded(const std::string& form, const std::string& comp, const std::string& storedPath,
                       const std::string& originalName) {
  if (impl_->ended) return;
  std::lock_guard lk(impl_->mu);
  impl_->inbox.push_back([this, form, comp, storedPath, originalName] {
    Form* f = formById(form);
    Component* c = f ? f->findComponent(comp) : nullptr;
    if (!c) {
      LogLine("session " + impl_->id + ": upload for unknown component " + form + "/" + comp + " dropped");
      return;
    }
    // The control may have been hidden or disabled since the limit was read. The refusal
    // is logged by runEvent; it must not escape this job, which runs on a worker thread.
    try {
      runEvent([&] {
        c->requireReachable();
        c->fileUploaded(storedPath, originalName);
      });
    } catch (const Refused&) {
    }
  });
  if (!impl_->scheduled && impl_->manager) {
    impl_->scheduled = true;
    impl_->manager->schedule(shared_from_this());
  }
}

void Session::post(std::function<void()> fn) {
  if (impl_->ended) return;
  ++impl_->leftEvent;
  bool schedule = false;
  {
    std::lock_guard lk(impl_->mu);
    impl_->inbox.push_back([this, fn = std::move(fn)] {
      if (impl_->ended) return;
      try {
        runEvent(fn);
      } catch (const Refused&) {
        // logged by runEvent; nobody is waiting for a reply
      } catch (...) {
        LogLine("session " + impl_->id + ": posted work failed: " + CaughtText());
      }
    });
    if (impl_->manager && !impl_->scheduled) {
      impl_->scheduled = true;
      schedule = true;
    }
  }
  impl_->posted.notify_all();
  if (schedule) impl_->manager->schedule(shared_from_this());
}

void Session::offloadJob(std::function<std::function<void()>()> job) {
  auto self = shared_from_this();
  ++impl_->leftEvent;
  {
    std::lock_guard lk(impl_->mu);
    ++impl_->outside;
  }
  // Counts the work back in however it ends: run, or dropped by a stopping pool.
  struct Out {
    explicit Out(std::shared_ptr<Session> session) : s(std::move(session)) {}
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;
    std::shared_ptr<Session> s;
    ~Out() {
      {
        std::lock_guard lk(s->impl_->mu);
        --s->impl_->outside;
      }
      s->impl_->posted.notify_all();
    }
  };
  auto out = std::make_shared<Out>(self);
  auto run = [out, job = std::move(job)]() mutable { out->s->post(job()); };
  if (impl_->manager)
    impl_->manager->runAside(std::move(run));
  else
    run();
}

bool Session::waitForPosted() {
  std::unique_lock lk(impl_->mu);
  impl_->posted.wait(lk, [&] { return !impl_->inbox.empty() || impl_->outside == 0; });
  return !impl_->inbox.empty();
}

void Session::setLoggedIn(bool on) { impl_->loggedIn = on; }
bool Session::loggedIn() const { return impl_->loggedIn; }

void Session::end() {
  if (impl_->ended.exchange(true)) return;
  if (impl_->manager) impl_->manager->forget(impl_->id);
}

bool Session::ended() const { return impl_->ended; }

std::chrono::steady_clock::time_point Session::lastActive() const {
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(impl_->lastActive.load()));
}

bool Session::inEvent() const { return impl_->inEvent; }

void Session::atEventEnd(std::function<void(bool failed)> check) {
  if (!check) return;
  if (!impl_->inEvent) return check(false);
  impl_->endChecks.push_back(std::move(check));
}

void Session::runEvent(const std::function<void()>& fn) {
  std::string refused;
  json ops = impl_->runCollect(*this, fn, refused);
  if (!ops.empty()) impl_->send(json{{"t", "push"}, {"ops", std::move(ops)}});
  if (impl_->restartAfterReply) end();
  if (!refused.empty()) {
    LogLine("session " + impl_->id + ": refused: " + ForLog(refused));
    throw Refused(refused);
  }
}

void Session::process(const std::string& text) {
  // The last line of defence: nothing a message does may end the process. What escaped
  // the event's own handling is logged, and the browser is told its message was refused.
  try {
    processMessage(text);
  } catch (...) {
    LogLine("session " + impl_->id + ": a message failed outside its event: " + CaughtText());
    try {
      impl_->send(json{{"t", "refused"},
                       {"text", pick("تعذر إتمام العملية، ولم يُحفظ شيء منها. التفاصيل في سجل البرنامج.",
                                     "The operation could not be completed and nothing of it was saved. "
                                     "The details are in the program's log.")}});
    } catch (...) {
    }
  }
}

void Session::processMessage(const std::string& text) {
  Impl& m = *impl_;
  m.lastActive = nowTicks();
  auto refuse = [&](const std::string& why) {
    LogLine("session " + m.id + ": refused message: " + ForLog(why));
    m.send(json{{"t", "refused"}, {"text", why}});
  };
  if (m.ended) return m.tellEnded();
  if (text.size() > kMaxMessageBytes) return refuse("Message too large");
  // No message of the protocol nests more than a few levels. A deeper one is refused whole:
  // its values would later be written back out (a value's text, the log) by code that
  // recurses once per level, and half a million levels overflow the stack.
  bool tooDeep = false;
  json msg = json::parse(
      text,
      [&](int depth, json::parse_event_t, json&) {
        if (depth > kMaxMessageDepth) tooDeep = true;
        return !tooDeep;
      },
      false);
  if (tooDeep || msg.is_discarded() || !msg.is_object() || !msg.contains("t") || !msg["t"].is_string())
    return refuse("Malformed message");
  const std::string t = msg["t"].get<std::string>();

  if (t == "hello") {
    SessionScope scope(this);
    // A short plain word only: it chooses among the program's start pages, nothing more.
    if (m.forms.empty() && msg.contains("entry") && msg["entry"].is_string()) {
      const std::string e = msg["entry"].get<std::string>();
      const bool plain = e.size() <= 32 && std::all_of(e.begin(), e.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      });
      m.entry = plain ? e : std::string();
    }
    if (m.forms.empty() && m.manager && m.manager->startHook()) {
      try {
        std::string refused;
        json startOps = m.runCollect(*this, [&] { m.manager->startHook()(*this); }, refused);
        if (!refused.empty()) LogLine("session " + m.id + ": start refused: " + ForLog(refused));
        // The state below describes the forms whole; dialogs and pushes go with it.
        std::lock_guard lk(m.mu);
        for (auto& op : startOps)
          if (op.value("op", "") != "form.open") m.pendingPush.push_back(std::move(op));
      } catch (...) {
        LogLine("session " + m.id + ": start failed: " + CaughtText());
      }
    }
    json ops = json::array();
    for (const auto& f : m.forms) {
      if (!f->showing()) continue;
      if (f->sent()) m.forgetForm(*f);
      try {
        json op = m.openOp(*f);
        ops.push_back(std::move(op));
        f->markSent(true);
        m.snapshot(*f);
      } catch (...) {
        f->markSent(false);
        m.drawFailure("form " + f->name());
      }
    }
    for (const auto& [id, d] : m.dialogs) ops.push_back(dialogOp(id, d.desc));
    // Opening sends the grids their rows.
    json extra = json::array();
    std::swap(extra, m.ops);
    const int drawMark = m.nextDialog;
    m.inEvent = true;
    for (const auto& f : m.forms)
      if (f->sent())
        for (const auto& c : f->components()) {
          try {
            c->afterSync(true);
          } catch (...) {
            m.drawFailure(f->name() + "." + c->name());
          }
        }
    m.sayDrawFailed(*this, false, drawMark);
    m.inEvent = false;
    for (auto& op : m.ops) ops.push_back(std::move(op));
    m.ops = std::move(extra);
    {
      std::lock_guard lk(m.mu);
      for (auto& op : m.pendingPush) ops.push_back(std::move(op));
      m.pendingPush.clear();
    }
    m.send(json{{"t", "state"}, {"rtl", m.rtl}, {"ops", std::move(ops)}});
    return;
  }

  const bool isEvent = t == "ev", isDialog = t == "dlg";
  if (!isEvent && !isDialog) return refuse("Unknown message type '" + t + "'");
  if (!msg.contains("seq") || !msg["seq"].is_number_integer()) return refuse("Message without seq");
  // A positive integer (a negative one, or one past what the reply can carry, is no seq).
  if (!msg["seq"].is_number_unsigned() || msg["seq"].get<std::uint64_t>() == 0 ||
      msg["seq"].get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    return refuse("The seq of a message must be a positive integer");
  const std::int64_t seq = msg["seq"].get<std::int64_t>();
  auto reply = [&](json ops, const std::string& refused) {
    json r = {{"t", "reply"}, {"seq", seq}, {"ops", std::move(ops)}};
    if (!refused.empty()) {
      r["refused"] = refused;
      LogLine("session " + m.id + ": refused " + ForLog(text) + ": " + ForLog(refused));
    }
    m.send(r);
  };

  json ops = json::array();
  std::string refused;
  try {
    if (isEvent) {
      auto str = [&](const char* k) {
        return msg.contains(k) && msg[k].is_string() ? msg[k].get<std::string>() : std::string();
      };
      const std::string formId = str("form"), comp = str("comp"), ev = str("ev");
      const bool chained = msg.contains("chain") && msg["chain"].is_boolean() && msg["chain"].get<bool>();
      if (chained && m.lastFailed) {
        debugLine("session " + m.id + ": dropped " + ev + " of an act whose earlier event was refused");
        reply(json::array(), {});
        return;
      }
      m.lastFailed = false;
      static const json emptyArgs = json::object();
      const json& args = msg.contains("args") && msg["args"].is_object() ? msg["args"] : emptyArgs;
      Form* f = formById(formId);
      if (!f && m.closedLately(formId)) {
        // The browser had not yet heard of the close: nothing to do and nothing to tell.
        debugLine("session " + m.id + ": ignored " + ev + " for form '" + formId + "' closed a moment ago");
        reply(json::array(), {});
        return;
      }
      if (!f || !f->showing()) throw Refused("Unknown form '" + formId + "'");
      Component* c = comp.empty() ? f : f->findComponent(comp);
      if (!c) throw Refused("Unknown component '" + comp + "' on form '" + f->name() + "'");
      if (ev.empty()) throw Refused("Event without a name");
      // A control the user cannot reach takes no events. Two stay open: `gridfetch` only
      // reads rows, and `exit` reports focus leaving a control that was disabled or hidden
      // while it had the focus (the control then drops the value it carries).
      if (ev != "gridfetch" && ev != "exit") c->requireReachable();
      detail::JsonArgs a(args);
      if ((ev == "change" || ev == "exit") && args.contains("value") && args["value"].is_string())
        m.noteTyped(*c, args["value"].get<std::string>());
      ops = m.runCollect(*this, [&] {
        if (ev == "keydown") {
          KeyEvent k = KeyEvent::fromName(a.str("key"), a.flag("shift"), a.flag("ctrl"), a.flag("alt"));
          c->beforeKey(a);
          f->dispatchKey(c, k);
        } else {
          c->handleEvent(ev, a);
        }
      }, refused);
    } else {
      if (!msg.contains("id") || !msg["id"].is_number_integer()) throw Refused("Dialog answer without id");
      // Read at full width: a huge id must not wrap around onto an open dialog's id.
      const std::optional<int> id = intMember(msg, "id");
      auto it = id ? m.dialogs.find(*id) : m.dialogs.end();
      if (it == m.dialogs.end()) throw Refused("Unknown dialog " + msg["id"].dump());
      auto cb = std::move(it->second.callback);
      m.dialogs.erase(it);
      const int result = intMember(msg, "result").value_or(0);
      std::string value;
      if (msg.contains("value")) {
        if (msg["value"].is_string()) value = msg["value"].get<std::string>();
        else if (msg["value"].is_number_integer()) value = msg["value"].dump();  // exact, even past int64
      }
      ops = m.runCollect(*this, [&] {
        if (cb) cb(result, value);
      }, refused);
    }
  } catch (const Refused& r) {
    refused = r.what();
  }
  reply(std::move(ops), refused);
  if (m.restartAfterReply) end();
}

// ---------------------------------------------------------------------------------------

Session* Session::current() { return tlsCurrent; }

bool Session::rtl() const { return impl_->rtl; }
void Session::setRtl(bool rtl) { impl_->rtl = rtl; }
const std::string& Session::pick(const std::string& arabic, const std::string& english) const {
  return impl_->rtl ? arabic : english;
}

void Session::setModule(std::shared_ptr<void> module) { impl_->module = std::move(module); }
const std::shared_ptr<void>& Session::module() const { return impl_->module; }
void Session::setUnitOfWork(UnitOfWork uow) { impl_->uow = std::move(uow); }

std::vector<Form*> Session::forms() const {
  std::vector<Form*> out;
  for (const auto& f : impl_->forms) out.push_back(f.get());
  return out;
}

Form* Session::formById(std::string_view id) const {
  for (const auto& f : impl_->forms)
    if (f->id() == id) return f.get();
  return nullptr;
}

Form* Session::formOfType(std::type_index type) const {
  for (const auto& f : impl_->forms)
    if (!f->closed() && std::type_index(typeid(*f)) == type) return f.get();
  return nullptr;
}

Form* Session::findFormCI(std::string_view name) const {
  for (const auto& f : impl_->forms)
    if (!f->closed() && SameTextCI(f->name(), name)) return f.get();
  return nullptr;
}

void Session::emit(const std::function<void(Writer&)>& fn) {
  json op = buildOp(fn);
  if (impl_->inEvent) impl_->ops.push_back(std::move(op));
  else impl_->push(std::move(op));
}

void Session::pushNow(const std::function<void(Writer&)>& fn) {
  ++impl_->leftEvent;
  impl_->push(buildOp(fn));
}

int Session::openDialog(DialogDecl desc, std::function<void(int, const std::string&)> callback) {
  const int id = impl_->nextDialog++;
  json op = dialogOp(id, desc);
  impl_->dialogs[id] = Impl::Dialog{std::move(desc), std::move(callback)};
  if (impl_->inEvent) impl_->ops.push_back(std::move(op));
  else impl_->push(std::move(op));
  return id;
}

std::size_t Session::openDialogCount() const { return impl_->dialogs.size(); }

std::string Session::fileUrl(const std::string& fileName) const {
  return "/files/" + impl_->id + "/" + fileName;
}

void Session::download(const std::string& fileName, const std::string& shownName) {
  const std::string url = fileUrl(fileName);
  const std::string name = shownName.empty() ? fileName : shownName;
  emit([&](Writer& w) {
    w.prop("op", "download");
    w.prop("url", url);
    w.prop("name", name);
  });
}

void Session::restart() {
  emit([](Writer& w) { w.prop("op", "session.restart"); });
  if (impl_->inEvent) impl_->restartAfterReply = true;
  else end();
}

std::string Session::nextFormId() { return "f" + std::to_string(++impl_->formCounter); }

void Session::adoptForm(std::shared_ptr<Form> form) { impl_->forms.push_back(std::move(form)); }

void Session::formClosed(Form& form) {
  ++impl_->leftEvent;  // the form stays closed whatever becomes of the unit
  if (form.sent()) {
    const std::string id = form.id();
    impl_->rememberClosed(id);
    emit([&](Writer& w) {
      w.prop("op", "form.close");
      w.prop("form", id);
    });
    form.markSent(false);
  }
  impl_->forgetForm(form);
  auto& v = impl_->forms;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it->get() == &form) {
      // Freed after the event: handlers further up the stack may still use it.
      impl_->graveyard.push_back(std::move(*it));
      v.erase(it);
      break;
    }
  }
  if (!impl_->inEvent) impl_->buryClosed();
}

void Session::keepClosedForms() { impl_->keepClosed = true; }

void Session::bringToFront(Form& form) {
  auto& v = impl_->forms;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it->get() == &form) {
      auto keep = std::move(*it);
      v.erase(it);
      v.push_back(std::move(keep));
      break;
    }
  }
  if (form.sent()) {
    const std::string id = form.id();
    emit([&](Writer& w) {
      w.prop("op", "form.front");
      w.prop("form", id);
    });
  }
}

// Runs one job of the inbox; false when the inbox was empty (the session is then no longer
// scheduled).
bool Session::runQueued() {
  std::function<void()> job;
  {
    std::lock_guard lk(impl_->mu);
    if (impl_->inbox.empty()) {
      impl_->scheduled = false;
      return false;
    }
    job = std::move(impl_->inbox.front());
    impl_->inbox.pop_front();
  }
  try {
    // The module's making, a hello's start form and every event answer someone waiting.
    db::ScopedAnswerLimit limit(db::EventAnswerLimit());
    job();
  } catch (...) {
    LogLine("session " + impl_->id + ": queued work failed: " + CaughtText());
  }
  return true;
}

void Session::attach(SessionManager* manager) { impl_->manager = manager; }

// ---------------------------------------------------------------------------------------

SessionScope::SessionScope(Session* s) : previous_(tlsCurrent) { tlsCurrent = s; }
SessionScope::~SessionScope() { tlsCurrent = previous_; }

}  // namespace ui
