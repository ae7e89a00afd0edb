// Nothing one session does ends the process: whatever throws in its event, in the redraw
// after it, in a timer's tick or in work handed aside is refused to that session in its
// language and logged, and the workers go on answering every other session.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/db/AnswerLimit.h"
#include "platform/db/DatasetError.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Form.h"
#include "platform/ui/Log.h"
#include "platform/ui/SessionManager.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Media.h"
#include "support/Patience.h"

using nlohmann::json;

namespace {

// A label that cannot be drawn once told so, as a grid whose row makes an amount no field
// holds could not be.
class TBrokenLabel : public ui::Label {
 public:
  bool broken = false;
  void writeProps(ui::Writer& w) const override {
    if (broken)
      throw db::FieldValueError("Gross", "9121950000024.65", "المبلغ غير صحيح.", "Incorrect amount of money.");
    ui::Label::writeProps(w);
  }
};

class TFailing : public ui::Form {
 public:
  TFailing() {
    setName("Failing");
    label = &add<TBrokenLabel>("lblBroken");
    add<ui::Button>("btnBreakDraw").OnClick = [this] {
      label->broken = true;
      label->Caption = ui::BiStr("تغيّر", "changed");
    };
    add<ui::Button>("btnMendDraw").OnClick = [this] {
      label->broken = false;
      label->Caption = ui::BiStr("سليم", "mended");
    };
    // An exception of no standard kind, as a library might throw.
    add<ui::Timer>("tmrTick").OnTimer = [] { throw 42; };
    add<ui::Button>("btnAside").OnClick = [] {
      ui::Session::current()->offload<int>([]() -> int { throw std::runtime_error("the work aside broke"); },
                                           [](std::optional<int> r) {
                                             if (!r) throw std::runtime_error("the answer of the work aside broke");
                                           });
    };
    add<ui::Button>("btnWork").OnClick = [this] { ++clicks; };
  }
  TBrokenLabel* label = nullptr;
  int clicks = 0;
};

struct Collector {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<json> msgs;
  std::function<void(std::string)> sink() {
    return [this](std::string m) {
      std::lock_guard lk(mu);
      msgs.push_back(json::parse(m));
      cv.notify_all();
    };
  }
  // The first message from `from` on that holds an error dialog; null json when none came.
  json waitForError(std::size_t from) {
    std::unique_lock lk(mu);
    json found;
    cv.wait_for(lk, testlimits::Patient(std::chrono::seconds(10)), [&] {
      for (std::size_t i = from; i < msgs.size(); ++i)
        for (const auto& op : msgs[i].value("ops", json::array()))
          if (op.value("op", "") == "dialog" && op.value("kind", "") == "error") {
            found = op;
            return true;
          }
      return false;
    });
    return found;
  }
  bool errorSince(std::size_t from) {
    std::lock_guard lk(mu);
    for (std::size_t i = from; i < msgs.size(); ++i)
      for (const auto& op : msgs[i].value("ops", json::array()))
        if (op.value("op", "") == "dialog") return true;
    return false;
  }
  // Waits for the reply to seq.
  json waitForReply(int seq) {
    std::unique_lock lk(mu);
    json found;
    cv.wait_for(lk, testlimits::Patient(std::chrono::seconds(10)), [&] {
      for (const auto& m : msgs)
        if (m.value("t", "") == "reply" && m.value("seq", 0) == seq) {
          found = m;
          return true;
        }
      return false;
    });
    return found;
  }
  std::size_t size() {
    std::lock_guard lk(mu);
    return msgs.size();
  }
};

struct Logged {
  std::mutex mu;
  std::vector<std::string> lines;
  Logged() {
    ui::SetLogSink([this](const std::string& l) {
      std::lock_guard lk(mu);
      lines.push_back(l);
    });
  }
  ~Logged() { ui::SetLogSink(nullptr); }
  bool has(const std::string& what) {
    std::lock_guard lk(mu);
    for (const auto& l : lines)
      if (l.find(what) != std::string::npos) return true;
    return false;
  }
};

std::string event(const ui::Form& f, int seq, const char* comp, const char* ev) {
  return json{{"t", "ev"}, {"seq", seq}, {"form", f.id()}, {"comp", comp}, {"ev", ev}}.dump();
}

TEST(SessionFailure, WhatThrowsInAnEventRedrawTimerOrWorkAsideIsRefusedToItsSessionAlone) {
  Logged log;
  ui::SessionManager manager;
  manager.setWorkerCount(2);
  manager.setSideWorkerCount(1);
  TFailing* forms[2] = {};
  manager.setStartHook([&](ui::Session& s) {
    s.setRtl(s.id() == "ar");
    auto& f = ui::FormInstance<TFailing>();
    f.Show();
    forms[s.id() == "other" ? 1 : 0] = &f;
  });
  Collector cf, co;
  auto failing = manager.create("ar", {"10.0.0.1", "t", false});
  auto other = manager.create("other", {"10.0.0.2", "t", false});
  failing->setSink(cf.sink());
  other->setSink(co.sink());
  failing->deliver(R"({"t":"hello"})");
  other->deliver(R"({"t":"hello"})");
  testlimits::WaitUntil([&] { return cf.size() >= 1 && co.size() >= 1; });
  ASSERT_TRUE(forms[0] && forms[1]);

  int otherSeq = 0;
  auto otherAnswers = [&] {
    const int seq = ++otherSeq;
    other->deliver(event(*forms[1], seq, "btnWork", "click"));
    const json r = co.waitForReply(seq);
    return !r.is_null() && !r.contains("refused") && forms[1]->clicks == seq;
  };

  struct Case {
    const char* what;
    const char* comp;
    const char* ev;
    const char* arabic;  // what the session reads, in its language
    const char* logged;  // what the log keeps
  } cases[] = {
      {"a timer", "tmrTick", "timer", "حدث خطأ غير معروف", "unknown exception"},
      {"work aside", "btnAside", "click", "تعذر إتمام العملية", "the answer of the work aside broke"},
      {"a redraw", "btnBreakDraw", "click", "تعذر عرض جزء من الشاشة", "Incorrect amount of money"},
  };
  int seq = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t from = cf.size();
    failing->deliver(event(*forms[0], ++seq, c.comp, c.ev));
    const json error = cf.waitForError(from);
    ASSERT_FALSE(error.is_null()) << "the session is told";
    EXPECT_NE(error.value("text", "").find(c.arabic), std::string::npos) << error.dump();
    testlimits::WaitUntil([&] { return log.has(c.logged); });
    EXPECT_TRUE(log.has(c.logged));
    EXPECT_TRUE(otherAnswers()) << "another session still answers";
    EXPECT_FALSE(failing->ended());
  }
  EXPECT_TRUE(log.has("the work aside broke")) << "the work's own failure is logged too";

  // The screen that could not be drawn goes on: mended, it is drawn again and answers.
  const std::size_t from = cf.size();
  failing->deliver(event(*forms[0], ++seq, "btnMendDraw", "click"));
  const json mended = cf.waitForReply(seq);
  ASSERT_FALSE(mended.is_null());
  EXPECT_FALSE(mended.contains("refused"));
  bool redrawn = false;
  for (const auto& op : mended["ops"])
    redrawn = redrawn || (op.value("comp", "") == "lblBroken" && op["props"].value("caption", "") == "سليم");
  EXPECT_TRUE(redrawn) << mended.dump();
  EXPECT_FALSE(cf.errorSince(from)) << "no error once mended";
  EXPECT_TRUE(otherAnswers());
  failing->setSink(nullptr);
  other->setSink(nullptr);
}

// What the unit of work's connection says of the database since last asked (taken once).
std::atomic<db::Silence> databaseSilence{db::Silence::None};

// A label whose drawing reads the database, as a grid's looked-up columns do: while the
// database gives no answer the read says so in a box of its own and fails.
class TReadingLabel : public ui::Label {
 public:
  bool away = false;
  void writeProps(ui::Writer& w) const override {
    if (away) {
      databaseSilence = db::Silence::Away;
      ui::ShowMessage(ui::MsgKind::Error, "the read of the label failed");
      throw ui::Abort{};
    }
    ui::Label::writeProps(w);
  }
};

class TAtWork : public ui::Form {
 public:
  TAtWork() {
    setName("AtWork");
    label = &add<TReadingLabel>("lblStock");
    // A save whose statements got no answer, after which the screen's redraw reads again.
    add<ui::Button>("btnSave").OnClick = [this] {
      label->away = true;
      label->Caption = ui::BiStr("٣", "3");
      databaseSilence = db::Silence::Away;
      throw ui::Abort{};
    };
    // A key that needs no database, whose redraw reads it.
    add<ui::Button>("btnNext").OnClick = [this] {
      label->away = true;
      label->Caption = ui::BiStr("٤", "4");
    };
    add<ui::Button>("btnBack").OnClick = [this] {
      label->away = false;
      label->Caption = ui::BiStr("٥", "5");
    };
  }
  TReadingLabel* label = nullptr;
};

// A database that does not answer is said once per key, in the database's words, however many
// parts of the screen read it while being redrawn; the generic "part of the screen" box is for
// drawings that fail for other reasons.
TEST(SessionFailure, ADatabaseThatDoesNotAnswerIsSaidOnceEvenWhenTheRedrawReadsIt) {
  ui::SessionManager manager;
  manager.setWorkerCount(2);
  ui::UnitOfWork uow;
  uow.silence = [](ui::Session&) { return databaseSilence.exchange(db::Silence::None); };
  manager.setUnitOfWork(uow);
  TAtWork* form = nullptr;
  manager.setStartHook([&](ui::Session&) {
    form = &ui::FormInstance<TAtWork>();
    form->Show();
  });
  Collector c;
  auto s = manager.create("en", {"10.0.0.1", "t", false});
  s->setSink(c.sink());
  s->deliver(R"({"t":"hello"})");
  testlimits::WaitUntil([&] { return c.size() >= 1; });
  ASSERT_TRUE(form);

  int seq = 0;
  for (const char* comp : {"btnSave", "btnNext"}) {
    SCOPED_TRACE(comp);
    s->deliver(event(*form, ++seq, comp, "click"));
    const json reply = c.waitForReply(seq);
    ASSERT_FALSE(reply.is_null());
    std::vector<std::string> boxes;
    for (const auto& op : reply.value("ops", json::array()))
      if (op.value("op", "") == "dialog") boxes.push_back(op.value("text", ""));
    ASSERT_EQ(boxes.size(), 1u) << reply.dump();
    EXPECT_EQ(boxes[0].rfind("The database did not answer in time or cannot be reached", 0), 0u) << boxes[0];
    s->deliver(event(*form, ++seq, "btnBack", "click"));
    ASSERT_FALSE(c.waitForReply(seq).is_null());
  }
  s->setSink(nullptr);
}

}  // namespace
