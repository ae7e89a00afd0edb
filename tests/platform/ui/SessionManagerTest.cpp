// The worker pool and the web side of a session: order of messages, parallel sessions,
// idle sessions, uploads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <future>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/ui/Form.h"
#include "platform/ui/SessionManager.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/FileUpload.h"
#include "support/Patience.h"

using nlohmann::json;

namespace {

std::atomic<int> running{0}, maxRunning{0};

class TSlow : public ui::Form {
 public:
  TSlow() {
    setName("Slow");
    add<ui::Button>("btnWork").OnClick = [this] {
      const int now = ++running;
      int seen = maxRunning.load();
      while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(testlimits::Patient(std::chrono::milliseconds(20)));
      order.push_back(++counter);
      --running;
    };
    auto& up = add<ui::FileUpload>("upPicture");
    up.Limit = 1000;
    up.OnCompleted = [this](const std::string& path, const std::string& name) { got = path + "|" + name; };
  }
  int counter = 0;
  std::vector<int> order;
  std::string got;
};

// Ends its session after the reply, as a change of language does.
class TRestartable : public TSlow {
 public:
  TRestartable() {
    setName("Restartable");
    add<ui::Button>("btnRestart").OnClick = [] { ui::Session::current()->restart(); };
  }
};

struct Collector {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> msgs;
  std::function<void(std::string)> sink() {
    return [this](std::string m) {
      std::lock_guard lk(mu);
      msgs.push_back(std::move(m));
      cv.notify_all();
    };
  }
  bool waitFor(std::size_t n) {
    std::unique_lock lk(mu);
    return cv.wait_for(lk, testlimits::Patient(std::chrono::seconds(10)), [&] { return msgs.size() >= n; });
  }
};

// A new session of the manager, its messages going to seen, greeted by the browser.
std::shared_ptr<ui::Session> Started(ui::SessionManager& manager, const std::string& id, Collector& seen) {
  auto s = manager.create(id, {});
  s->setSink(seen.sink());
  s->deliver(R"({"t":"hello"})");
  return s;
}

std::string click(const ui::Form& f, int seq) {
  return json{{"t", "ev"}, {"seq", seq}, {"form", f.id()}, {"comp", "btnWork"}, {"ev", "click"}}.dump();
}

TEST(SessionManager, MessagesOfOneSessionRunInOrderAndSessionsInParallel) {
  ui::SessionManager manager;
  manager.setWorkerCount(4);
  TSlow* forms[2] = {};
  manager.setStartHook([&](ui::Session& s) {
    auto& f = ui::FormInstance<TSlow>();
    f.Show();
    forms[s.id() == "a" ? 0 : 1] = &f;
  });
  Collector ca, cb;
  auto a = manager.create("a", {"10.0.0.1", "t", false});
  auto b = manager.create("b", {"10.0.0.2", "t", false});
  EXPECT_EQ(manager.create("a", {}), a) << "the same id finds the same session";
  a->setSink(ca.sink());
  b->setSink(cb.sink());
  a->deliver(R"({"t":"hello"})");
  b->deliver(R"({"t":"hello"})");
  ASSERT_TRUE(ca.waitFor(1));
  ASSERT_TRUE(cb.waitFor(1));
  running = 0;
  maxRunning = 0;
  for (int i = 1; i <= 5; ++i) {
    a->deliver(click(*forms[0], i));
    b->deliver(click(*forms[1], i));
  }
  ASSERT_TRUE(ca.waitFor(6));
  ASSERT_TRUE(cb.waitFor(6));
  EXPECT_EQ(forms[0]->order, (std::vector<int>{1, 2, 3, 4, 5}));
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(json::parse(ca.msgs[static_cast<std::size_t>(i)])["seq"], i);
  EXPECT_EQ(maxRunning.load(), 2) << "one at a time per session, both sessions at once";
  EXPECT_EQ(manager.count(), 2u);
  a->setSink(nullptr);
  b->setSink(nullptr);
}

TEST(SessionManager, IdleDisconnectedSessionsEnd) {
  ui::SessionManager manager;
  auto idle = manager.create("idle", {});
  auto connected = manager.create("live", {});
  connected->setSink([](std::string) {});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(manager.sweepIdle(std::chrono::milliseconds(5)), 1u);
  EXPECT_TRUE(idle->ended());
  EXPECT_FALSE(connected->ended());
  EXPECT_EQ(manager.find("idle"), nullptr);
  EXPECT_EQ(manager.count(), 1u);
  connected->setSink(nullptr);
}

// At a cap, the session left longest ago by a browser, with nobody logged in, makes room;
// sessions in use (connected, or with a user) never do, and then nothing is made.
TEST(SessionManager, CapsMakeRoomFromAbandonedSessionsOnly) {
  ui::SessionManager manager;
  manager.setLimits({.total = 4, .perAddress = 2});
  auto live = [](std::shared_ptr<ui::Session> s) {
    s->setSink([](std::string) {});
    return s;
  };
  auto a1 = live(manager.create("a1", {"10.0.0.1", "t", false}));
  auto a2 = manager.create("a2", {"10.0.0.1", "t", false});  // left: no browser, no user
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Another browser of the same address takes a2's place.
  auto a3 = manager.create("a3", {"10.0.0.1", "t", false});
  ASSERT_NE(a3, nullptr);
  EXPECT_TRUE(a2->ended());
  EXPECT_EQ(manager.find("a2"), nullptr);
  // a1 is connected and a3 now has a user: the address is full.
  a3->setLoggedIn(true);
  EXPECT_EQ(manager.create("a4", {"10.0.0.1", "t", false}), nullptr);
  EXPECT_EQ(manager.find("a4"), nullptr);
  // Other addresses until the whole is full; then the oldest left session of any address.
  auto b1 = manager.create("b1", {"10.0.0.2", "t", false});
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto b2 = live(manager.create("b2", {"10.0.0.2", "t", false}));
  ASSERT_NE(b1, nullptr);
  ASSERT_NE(b2, nullptr);
  auto c1 = manager.create("c1", {"10.0.0.3", "t", false});
  ASSERT_NE(c1, nullptr);
  EXPECT_TRUE(b1->ended());
  EXPECT_EQ(manager.count(), 4u);
  for (auto& s : {a1, b2}) s->setSink(nullptr);
}

// Slow work handed aside (a password hash) does not hold the workers: with one worker,
// another session's click is answered while the work of the first is still out; the
// work's result then comes back as an event of its own session.
TEST(SessionManager, WorkHandedAsideLeavesTheWorkersToOtherSessions) {
  ui::SessionManager manager;
  manager.setWorkerCount(1);
  manager.setSideWorkerCount(1);
  std::mutex gate;
  std::unique_lock held(gate);
  std::atomic<int> answered{0};
  std::atomic<bool> otherSession{false};
  TSlow* forms[2] = {};
  manager.setStartHook([&](ui::Session& s) {
    auto& f = ui::FormInstance<TSlow>();
    f.Show();
    forms[s.id() == "slow" ? 0 : 1] = &f;
    if (s.id() != "slow") return;
    static_cast<ui::Button*>(f.findComponent("btnWork"))->OnClick = [&] {
      ui::Session::current()->offload<int>(
          [&] {
            std::lock_guard wait(gate);  // out until the test lets it finish
            return 42;
          },
          [&](std::optional<int> r) {
            answered = r.value_or(0);
            otherSession = ui::Session::current() && ui::Session::current()->id() == "slow";
          });
    };
  });
  Collector cs, co;
  auto slow = Started(manager, "slow", cs);
  auto other = Started(manager, "other", co);
  ASSERT_TRUE(cs.waitFor(1) && co.waitFor(1));
  slow->deliver(click(*forms[0], 1));
  ASSERT_TRUE(cs.waitFor(2));  // its reply comes at once; the work is still out
  other->deliver(click(*forms[1], 1));
  EXPECT_TRUE(co.waitFor(2));
  EXPECT_EQ(answered.load(), 0);
  held.unlock();
  testlimits::WaitUntil([&] { return answered != 0; });
  EXPECT_EQ(answered.load(), 42);
  EXPECT_TRUE(otherSession.load());
  slow->setSink(nullptr);
  other->setSink(nullptr);
}

// Long work handed aside (a transfer, a backup) holds the only side thread: a login's hash
// handed aside after it still gets its answer while the long work goes on.
TEST(SessionManager, AHashIsNotHeldBehindLongWorkHandedAside) {
  ui::SessionManager manager;
  manager.setWorkerCount(1);
  manager.setSideWorkerCount(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> longDone{0}, hashDone{0};
  TSlow* forms[2] = {};
  manager.setStartHook([&](ui::Session& s) {
    auto& f = ui::FormInstance<TSlow>();
    f.Show();
    const bool isLong = s.id() == "long";
    forms[isLong ? 0 : 1] = &f;
    static_cast<ui::Button*>(f.findComponent("btnWork"))->OnClick = [&, isLong] {
      ui::Session::current()->offload<int>(
          [&, isLong] {
            if (isLong) released.wait();  // out until the test lets it finish
            return 1;
          },
          [&, isLong](std::optional<int> r) { (isLong ? longDone : hashDone) = r.value_or(0); });
    };
  });
  Collector cl, ch;
  auto longer = Started(manager, "long", cl);
  auto hash = Started(manager, "hash", ch);
  ASSERT_TRUE(cl.waitFor(1) && ch.waitFor(1));
  longer->deliver(click(*forms[0], 1));
  ASSERT_TRUE(cl.waitFor(2));
  hash->deliver(click(*forms[1], 1));
  // The long work is out until released: a hash behind it is never answered meanwhile.
  testlimits::WaitUntil([&] { return hashDone != 0; }, std::chrono::seconds(10));
  EXPECT_EQ(hashDone.load(), 1) << "the hash waited behind the long work";
  EXPECT_EQ(longDone.load(), 0);
  release.set_value();
  testlimits::WaitUntil([&] { return longDone != 0; });
  EXPECT_EQ(longDone.load(), 1);
  manager.shutdown();
  longer->setSink(nullptr);
  hash->setSink(nullptr);
}

// Shut down while an event runs: it finishes, what was queued behind it is dropped, the
// sessions end, and nothing runs afterwards.
TEST(SessionManager, ShutdownLetsTheRunningEventFinishAndDropsTheRest) {
  ui::SessionManager manager;
  manager.setWorkerCount(2);
  TSlow* form = nullptr;
  manager.setStartHook([&](ui::Session&) {
    form = &ui::FormInstance<TSlow>();
    form->Show();
  });
  Collector c;
  auto s = manager.create("s", {});
  s->setSink(c.sink());
  s->deliver(R"({"t":"hello"})");
  ASSERT_TRUE(c.waitFor(1));
  running = 0;
  maxRunning = 0;
  for (int i = 1; i <= 20; ++i) s->deliver(click(*form, i));
  while (maxRunning == 0) std::this_thread::yield();
  manager.shutdown();
  const auto done = form->order.size();
  EXPECT_GE(done, 1u);
  EXPECT_LT(done, 20u);
  EXPECT_EQ(running.load(), 0);
  EXPECT_TRUE(s->ended());
  EXPECT_EQ(manager.count(), 0u);
  s->deliver(click(*form, 99));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(form->order.size(), done);
  s->setSink(nullptr);
}

TEST(SessionManager, UploadsKnowTheirLimitAndReachTheControl) {
  ui::SessionManager manager;
  manager.setWorkerCount(2);
  TSlow* form = nullptr;
  manager.setStartHook([&](ui::Session&) {
    form = &ui::FormInstance<TSlow>();
    form->Show();
  });
  Collector c;
  auto s = manager.create("up", {});
  s->setSink(c.sink());
  s->deliver(R"({"t":"hello"})");
  ASSERT_TRUE(c.waitFor(1));
  EXPECT_EQ(s->uploadLimit(form->id(), "upPicture"), 1000);
  EXPECT_EQ(s->uploadLimit(form->id(), "btnWork"), -1);
  EXPECT_EQ(s->uploadLimit("f99", "upPicture"), -1);
  s->uploaded(form->id(), "upPicture", "/tmp/x.jpg", "photo.jpg");
  s->deliver(click(*form, 1));  // runs after the upload: same queue
  ASSERT_TRUE(c.waitFor(2));
  EXPECT_EQ(form->got, "/tmp/x.jpg|photo.jpg");
  const auto dir = s->filesDir();
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_NE(s->fileUrl("R-1.pdf").find("/files/up/R-1.pdf"), std::string::npos);
  s->setSink(nullptr);
}

// The web threads, the workers and the idle sweep all at once on the same sessions: the
// web side delivers, reads upload limits and files folders and sets sinks while events run
// and sessions end under it. Every message must be answered exactly once, by its reply, its
// state, or (the session having ended first) the instruction to start a new session.
TEST(SessionManager, WebThreadsWorkersAndTheSweepShareSessionsSafely) {
  ui::SessionManager manager;
  manager.setWorkerCount(4);
  const auto root = std::filesystem::temp_directory_path() /
                    ("kestrum-ui-race-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  manager.setFilesRoot(root);
  manager.setStartHook([](ui::Session&) { ui::FormInstance<TRestartable>().Show(); });
  constexpr int kSessions = 6, kMessages = 150;
  struct Tab {
    std::shared_ptr<ui::Session> session;
    Collector seen;
  };
  std::vector<std::unique_ptr<Tab>> tabs;
  for (int i = 0; i < kSessions; ++i) {
    auto t = std::make_unique<Tab>();
    t->session = manager.create("race" + std::to_string(i), {});
    t->session->setSink(t->seen.sink());
    tabs.push_back(std::move(t));
  }
  // Disconnected: the sweep ends it while its messages arrive.
  auto ghost = manager.create("ghost", {});

  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kSessions; ++i) {
    Tab& tab = *tabs[static_cast<std::size_t>(i)];
    threads.emplace_back([&tab, i] {
      tab.session->deliver(R"({"t":"hello"})");
      for (int seq = 1; seq < kMessages; ++seq) {
        const char* comp = seq == 40 + 20 * i ? "btnRestart" : "btnWork";
        tab.session->deliver(json{{"t", "ev"}, {"seq", seq}, {"form", "f1"}, {"comp", comp}, {"ev", "click"}}.dump());
      }
    });
    threads.emplace_back([&tab, &done] {
      while (!done) {
        tab.session->setSink(tab.seen.sink());
        (void)tab.session->uploadLimit("f1", "upPicture");
        (void)tab.session->filesDir();
        (void)tab.session->connected();
        std::this_thread::yield();
      }
    });
  }
  threads.emplace_back([&] {
    for (int seq = 1; seq < kMessages; ++seq)
      ghost->deliver(json{{"t", "ev"}, {"seq", seq}, {"form", "f1"}, {"comp", "btnWork"}, {"ev", "click"}}.dump());
  });
  threads.emplace_back([&] {
    while (!done) {
      manager.sweepIdle(std::chrono::steady_clock::duration::zero());
      (void)manager.count();
      (void)manager.find("race0");
      std::this_thread::yield();
    }
  });

  for (auto& t : tabs) EXPECT_TRUE(t->seen.waitFor(kMessages)) << t->session->id() << " left messages unanswered";
  done = true;
  for (auto& t : threads) t.join();
  EXPECT_TRUE(ghost->ended());
  for (auto& t : tabs) {
    std::lock_guard lk(t->seen.mu);
    EXPECT_EQ(t->seen.msgs.size(), static_cast<std::size_t>(kMessages)) << t->session->id();
    EXPECT_TRUE(t->session->ended()) << "its restart button ended " << t->session->id();
    // The reply to the restart button is the first to say to start again; every answer
    // after it says the same.
    std::size_t restartAt = 0;
    while (restartAt < t->seen.msgs.size() && t->seen.msgs[restartAt].find("session.restart") == std::string::npos)
      ++restartAt;
    ASSERT_LT(restartAt, t->seen.msgs.size()) << t->session->id();
    EXPECT_EQ(json::parse(t->seen.msgs[restartAt])["t"], "reply");
    for (std::size_t k = restartAt + 1; k < t->seen.msgs.size(); ++k)
      EXPECT_NE(t->seen.msgs[k].find("session.restart"), std::string::npos) << t->seen.msgs[k];
    t->session->setSink(nullptr);
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

// A form whose button answers at once.
class TQuick : public ui::Form {
 public:
  TQuick() {
    setName("Quick");
    add<ui::Button>("btnWork").OnClick = [] {};
  }
};

// A gate events wait at (long prints, start forms of a burst) until the test opens it,
// counting how many wait there now. It opens at the latest when it goes, so it is made before
// the manager whose threads wait at it.
struct Gate {
  std::promise<void> opening;
  std::shared_future<void> open = opening.get_future().share();
  std::atomic<int> waiting{0};
  std::once_flag once;
  void pass() {
    ++waiting;
    open.wait();
    --waiting;
  }
  void letThrough() {
    std::call_once(once, [this] { opening.set_value(); });
  }
  ~Gate() { letThrough(); }
};

// A form whose button prints for as long as its gate stays shut.
class TLongPrint : public ui::Form {
 public:
  TLongPrint() {
    setName("LongPrint");
    add<ui::Button>("btnWork").OnClick = [this] { printing->pass(); };
  }
  Gate* printing = nullptr;
};

// Whether one click of a session is answered, the sink being c.
bool clickAnswered(ui::Session& s, Collector& c, const ui::Form& f, int seq) {
  std::size_t before = 0;
  {
    std::lock_guard lk(c.mu);
    before = c.msgs.size();
  }
  s.deliver(click(f, seq));
  return c.waitFor(before + 1);
}

// A user at work keeps being answered while a burst of new tabs arrives from one address,
// each building its start form: the new tabs wait, the user does not. Here no start form of
// the burst is built before the user's clicks are all answered.
TEST(SessionManager, ABurstOfNewTabsDoesNotHoldUpAUserAtWork) {
  Gate building;
  ui::SessionManager manager;
  manager.setWorkerCount(4);
  TQuick* userForm = nullptr;
  manager.setStartHook([&](ui::Session& s) {
    if (s.id() == "user") {
      userForm = &ui::FormInstance<TQuick>();
      userForm->Show();
      return;
    }
    building.pass();
    ui::FormInstance<TQuick>().Show();
  });
  Collector cu;
  auto user = manager.create("user", {"10.0.0.1", "t", false});
  user->setLoggedIn(true);
  user->setSink(cu.sink());
  user->deliver(R"({"t":"hello"})");
  ASSERT_TRUE(cu.waitFor(1));

  constexpr int kBurst = 400;
  std::vector<std::shared_ptr<ui::Session>> burst;
  for (int i = 0; i < kBurst; ++i) {
    burst.push_back(manager.create("new" + std::to_string(i), {"10.0.0.2", "t", false}));
    burst.back()->setSink([](std::string) {});
    burst.back()->deliver(R"({"t":"hello"})");
  }
  ASSERT_TRUE(testlimits::WaitUntil([&] { return building.waiting > 0; })) << "the burst never began";
  for (int seq = 1; seq <= 20; ++seq) EXPECT_TRUE(clickAnswered(*user, cu, *userForm, seq)) << "click " << seq;
  building.letThrough();
  manager.shutdown();
  user->setSink(nullptr);
  for (auto& s : burst) s->setSink(nullptr);
}

// The niceness of the calling thread.
int threadNiceness() {
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

// New tabs, logins and password hashes run below the users at work in the system's order:
// when the processors are short, a burst of them takes what the logged-in sessions leave.
TEST(SessionManager, NewSessionsAndHashesRunBelowTheUsersAtWork) {
  ui::SessionManager manager;
  manager.setWorkerCount(2);
  manager.setSideWorkerCount(1);
  std::atomic<int> startNice{-100}, clickNice{-100}, asideNice{-100};
  TQuick* userForm = nullptr;
  manager.setStartHook([&](ui::Session& s) {
    auto& f = ui::FormInstance<TQuick>();
    f.Show();
    if (s.id() == "user") userForm = &f;
    startNice = threadNiceness();
    static_cast<ui::Button*>(f.findComponent("btnWork"))->OnClick = [&] {
      clickNice = threadNiceness();
      ui::Session::current()->offload<int>([&] { return asideNice = threadNiceness(); }, [](std::optional<int>) {});
    };
  });
  Collector cu;
  auto user = manager.create("user", {"10.0.0.1", "t", false});
  user->setSink(cu.sink());
  user->deliver(R"({"t":"hello"})");
  ASSERT_TRUE(cu.waitFor(1));
  const int newcomer = startNice;
  user->setLoggedIn(true);
  user->deliver(click(*userForm, 1));
  ASSERT_TRUE(cu.waitFor(2));
  testlimits::WaitUntil([&] { return asideNice != -100; });
  EXPECT_GT(newcomer, clickNice.load()) << "the start form of a new tab ran as high as a user's click";
  EXPECT_GT(asideNice.load(), clickNice.load()) << "work handed aside ran as high as a user's click";
  EXPECT_EQ(clickNice.load(), threadNiceness()) << "a user's click runs at the program's own priority";
  manager.shutdown();
  user->setSink(nullptr);
}

// The session's module is made on the workers, before its first message: the thread that
// creates sessions (the web layer's, which reads every browser's messages) does not wait for
// it, and the start form already has it.
TEST(SessionManager, ModulesAreMadeOnTheWorkersBeforeTheFirstMessage) {
  ui::SessionManager manager;
  manager.setWorkerCount(2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> madeHere{false};
  const auto creator = std::this_thread::get_id();
  manager.setModuleFactory([&](ui::Session&) -> std::shared_ptr<void> {
    madeHere = std::this_thread::get_id() == creator;
    released.wait();
    return std::make_shared<int>(7);
  });
  std::atomic<int> seenModule{0};
  manager.setStartHook([&](ui::Session& s) {
    seenModule = s.module() ? *static_cast<int*>(s.module().get()) : -1;
    ui::FormInstance<TQuick>().Show();
  });
  auto made = std::async(std::launch::async, [&] { return manager.create("s", {"10.0.0.1", "t", false}); });
  // The module is not made until released: a creation that waited for it never returns before.
  const bool returned = made.wait_for(testlimits::Patient(std::chrono::seconds(10))) == std::future_status::ready;
  release.set_value();
  EXPECT_TRUE(returned) << "creating a session waited for its module";
  auto s = made.get();
  Collector c;
  s->setSink(c.sink());
  s->deliver(R"({"t":"hello"})");
  ASSERT_TRUE(c.waitFor(1));
  EXPECT_FALSE(madeHere.load());
  EXPECT_EQ(seenModule.load(), 7) << "the first message ran before the module was made";
  manager.shutdown();
  s->setSink(nullptr);
}

// Long events (prints of a long text) on every worker at once: a user's click is still
// answered, by a worker that joins when it waited, while they all go on printing.
TEST(SessionManager, LongEventsOnEveryWorkerLeaveRoomForAClick) {
  Gate printing;
  ui::SessionManager manager;
  manager.setWorkerCount(2);
  std::vector<const TLongPrint*> printers;
  TQuick* userForm = nullptr;
  std::mutex formsMu;
  manager.setStartHook([&](ui::Session& s) {
    std::lock_guard lk(formsMu);
    if (s.id() == "user") {
      userForm = &ui::FormInstance<TQuick>();
      userForm->Show();
    } else {
      auto& f = ui::FormInstance<TLongPrint>();
      f.printing = &printing;
      f.Show();
      printers.push_back(&f);
    }
  });
  Collector cu;
  auto user = manager.create("user", {"10.0.0.1", "t", false});
  user->setLoggedIn(true);
  user->setSink(cu.sink());
  user->deliver(R"({"t":"hello"})");
  ASSERT_TRUE(cu.waitFor(1));
  std::vector<std::shared_ptr<ui::Session>> sessions;
  std::vector<std::unique_ptr<Collector>> seen;
  for (int i = 0; i < 4; ++i) {
    seen.push_back(std::make_unique<Collector>());
    sessions.push_back(manager.create("print" + std::to_string(i), {"10.0.0.3", "t", false}));
    sessions.back()->setLoggedIn(true);
    sessions.back()->setSink(seen.back()->sink());
    sessions.back()->deliver(R"({"t":"hello"})");
    ASSERT_TRUE(seen.back()->waitFor(1));
  }
  for (std::size_t i = 0; i < sessions.size(); ++i) sessions[i]->deliver(click(*printers[i], 1));
  ASSERT_TRUE(testlimits::WaitUntil([&] { return printing.waiting == 4; })) << "every worker is printing";
  EXPECT_TRUE(clickAnswered(*user, cu, *userForm, 1)) << "the click waited behind the prints";
  EXPECT_EQ(printing.waiting.load(), 4) << "a print ended before the click was answered";
  printing.letThrough();
  manager.shutdown();
  user->setSink(nullptr);
  for (auto& s : sessions) s->setSink(nullptr);
}

// Pages and logins of new sessions that wait for a database server that does not answer
// (each up to the answer limit) hold the new sessions' threads: a new browser's page still
// comes at once, on a thread that joins for it, and the held ones go on when the server does.
TEST(SessionManager, ANewPageDoesNotWaitBehindNewSessionsHeldByTheDatabase) {
  ui::SessionManager manager;
  manager.setWorkerCount(2);  // one thread of the new sessions' own
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> holding{0};
  manager.setStartHook([&](ui::Session& s) {
    if (s.id().rfind("held", 0) == 0) {
      ++holding;
      released.wait();
    }
    ui::FormInstance<TQuick>().Show();
  });
  std::vector<std::shared_ptr<ui::Session>> held;
  std::vector<std::unique_ptr<Collector>> heldSeen;
  for (int i = 0; i < 3; ++i) {
    heldSeen.push_back(std::make_unique<Collector>());
    held.push_back(manager.create("held" + std::to_string(i), {"10.0.0.2", "t", false}));
    held.back()->setSink(heldSeen.back()->sink());
    held.back()->deliver(R"({"t":"hello"})");
  }
  EXPECT_TRUE(testlimits::WaitUntil([&] { return holding == 3; })) << "the held sessions were not all taken up";
  // The held sessions are released only after the page came (or did not, in time).
  Collector c;
  auto page = manager.create("page", {"10.0.0.3", "t", false});
  page->setSink(c.sink());
  page->deliver(R"({"t":"hello"})");
  const bool came = c.waitFor(1);
  release.set_value();
  EXPECT_TRUE(came) << "the new page waited behind the held sessions";
  for (auto& seen : heldSeen) EXPECT_TRUE(seen->waitFor(1)) << "a held session was not answered once released";
  manager.shutdown();
  page->setSink(nullptr);
  for (auto& s : held) s->setSink(nullptr);
}

}  // namespace
