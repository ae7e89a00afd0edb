// The event dispatcher: units of work, aborts, errors, refusals and the protocol's edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/Abort.h"
#include "platform/ui/Form.h"
#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Writer.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/testing/TestSession.h"

using nlohmann::json;
using ui::testing::TestSession;

namespace {

// A tiny store with transactions: writes are visible to readers only after commit.
// It may also meet another session's unit: `conflicts` writes from now on are turned
// down that way (the handler sees a failed write; the unit says it met a conflict).
struct FakeStore {
  std::vector<std::string> committed, pending;
  int begins = 0, commits = 0, rollbacks = 0, runs = 0;
  int conflicts = 0;
  bool conflicted = false;
  // A write; false when it met a conflict.
  bool write(const std::string& row) {
    if (conflicts > 0) {
      --conflicts;
      conflicted = true;
      return false;
    }
    pending.push_back(row);
    return true;
  }
  ui::UnitOfWork hooks() {
    return {[this](ui::Session&) { ++begins; pending.clear(); },
            [this](ui::Session&) {
              ++commits;
              committed.insert(committed.end(), pending.begin(), pending.end());
              pending.clear();
            },
            [this](ui::Session&) { ++rollbacks; pending.clear(); },
            [this](ui::Session&) { return std::exchange(conflicted, false); }, {}};
  }
};

FakeStore* gStore = nullptr;

class TSaveForm : public ui::Form {
 public:
  TSaveForm() {
    setName("SaveForm");
    auto& ok = add<ui::Button>("btnWriteOk");
    ok.OnClick = [] { gStore->pending.push_back("row"); };
    auto& refuse = add<ui::Button>("btnWriteRefuse");
    refuse.OnClick = [] {
      gStore->pending.push_back("half-saved");
      ui::ShowMessage(ui::MsgKind::Error, "Quantity must be at least 1");
      throw ui::Abort{};
    };
    auto& crash = add<ui::Button>("btnCrash");
    crash.OnClick = [] {
      gStore->pending.push_back("half-saved");
      throw std::runtime_error("disk full");
    };
    auto& lbl = add<ui::Label>("lblCount");
    lbl.Caption = "0";
    auto& inc = add<ui::Button>("btnInc");
    inc.OnClick = [this, &lbl] { lbl.Caption = std::to_string(++count); };
    // Two writes; a failed one is shown with the store's own text, as an engine's error.
    add<ui::Button>("btnTwoWrites").OnClick = [] {
      ++gStore->runs;
      if (!gStore->write("header") || !gStore->write("line")) {
        ui::ShowMessage(ui::MsgKind::Error, "ERROR: deadlock detected");
        throw ui::Abort{};
      }
    };
    // A write whose failure the handler does not look at.
    add<ui::Button>("btnCareless").OnClick = [] {
      ++gStore->runs;
      gStore->write("line");
    };
    // Tells the browser at once, then writes: it cannot be run a second time.
    add<ui::Button>("btnPushThenWrite").OnClick = [] {
      ++gStore->runs;
      ui::Session::current()->pushNow([](ui::Writer& w) { w.prop("op", "progress"); });
      if (!gStore->write("line")) throw ui::Abort{};
    };
    // Closes the form `closing` (when set), then writes: it cannot be run a second time.
    add<ui::Button>("btnCloseThenWrite").OnClick = [this] {
      ++gStore->runs;
      if (closing) closing->Close();
      if (!gStore->write("line")) throw ui::Abort{};
    };
    auto& off = add<ui::Button>("btnOff");
    off.Enabled = false;
    off.OnClick = [] { gStore->pending.push_back("should not happen"); };
  }
  int count = 0;
  ui::Form* closing = nullptr;
};

class TOtherForm : public ui::Form {
 public:
  TOtherForm() { setName("OtherForm"); }
};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gStore = &store;
    t.session().setUnitOfWork(store.hooks());
    ui::SetLogSink([this](const std::string& l) { log.push_back(l); });
  }
  void TearDown() override {
    ui::SetLogSink(nullptr);
    gStore = nullptr;
  }
  FakeStore store;
  TestSession t;
  std::vector<std::string> log;
};

TEST_F(SessionTest, HandlerThatReturnsCommitsItsWrites) {
  auto& f = t.open<TSaveForm>();
  ASSERT_TRUE(t.click(f, "btnWriteOk").ok());
  EXPECT_EQ(store.committed, std::vector<std::string>{"row"});
  EXPECT_EQ(store.rollbacks, 0);
  EXPECT_TRUE(t.messages().empty());
}

TEST_F(SessionTest, AbortRollsBackAndDeliversOnlyTheQueuedMessage) {
  auto& f = t.open<TSaveForm>();
  auto r = t.click(f, "btnWriteRefuse");
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(store.committed.empty());
  EXPECT_EQ(store.rollbacks, 1);
  ASSERT_EQ(t.messages().size(), 1u);
  EXPECT_EQ(t.lastDialog().text, "Quantity must be at least 1");
  EXPECT_EQ(t.lastDialog().kind, "error");
  // The message travels in the reply of the event that refused.
  EXPECT_NE(r.raw.find("Quantity must be at least 1"), std::string::npos);
  EXPECT_TRUE(log.empty()) << "an abort is quiet";
}

// The exception's own text (a library's, the OS's) goes to the log; the user reads, in the
// session's language, that nothing of the operation was saved.
TEST_F(SessionTest, OtherExceptionIsLoggedShownAndTheSessionGoesOn) {
  auto& f = t.open<TSaveForm>();
  t.click(f, "btnCrash");
  EXPECT_TRUE(store.committed.empty());
  EXPECT_EQ(store.rollbacks, 1);
  EXPECT_EQ(t.lastDialog().kind, "error");
  EXPECT_EQ(t.lastDialog().text,
            "The operation could not be completed and nothing of it was saved. The details are in the program's log.");
  t.session().setRtl(true);
  t.click(f, "btnCrash");
  EXPECT_EQ(t.lastDialog().text, "تعذر إتمام العملية، ولم يُحفظ شيء منها. التفاصيل في سجل البرنامج.");
  t.session().setRtl(false);
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("disk full"), std::string::npos);
  ASSERT_TRUE(t.click(f, "btnWriteOk").ok());
  EXPECT_EQ(store.committed, std::vector<std::string>{"row"});
}

// A unit that met another session's is rolled back and the event runs again, a bounded
// number of times; then, and for an event that did something outside its unit, the user
// reads a "try again" in the session's language, never the database's text.
TEST_F(SessionTest, AConflictRunsTheEventAgainThenAsksToTryAgain) {
  struct Case {
    const char* button;
    int conflicts;
    int runs;
    std::vector<std::string> committed;
    bool tryAgain;
  };
  const std::vector<Case> cases = {
      {"btnTwoWrites", 1, 2, {"header", "line"}, false},
      {"btnTwoWrites", 2, 3, {"header", "line"}, false},
      {"btnTwoWrites", 3, 3, {}, true},
      {"btnTwoWrites", 50, 3, {}, true},
      {"btnCareless", 1, 2, {"line"}, false},
      {"btnPushThenWrite", 1, 1, {}, true},
      {"btnCloseThenWrite", 1, 1, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " meeting " + std::to_string(c.conflicts) + " conflicts");
    TestSession session;
    FakeStore fresh;
    gStore = &fresh;
    session.session().setUnitOfWork(fresh.hooks());
    auto& f = session.open<TSaveForm>();
    f.closing = &session.open<TOtherForm>();
    fresh.conflicts = c.conflicts;
    const auto r = session.click(f, c.button);
    EXPECT_EQ(fresh.runs, c.runs);
    EXPECT_EQ(fresh.committed, c.committed);
    EXPECT_EQ(r.raw.find("deadlock"), std::string::npos) << r.raw;
    if (c.tryAgain) {
      ASSERT_EQ(session.session().openDialogCount(), 1u);
      EXPECT_NE(session.lastDialog().text.find("Please try again"), std::string::npos) << session.lastDialog().text;
    } else {
      EXPECT_EQ(session.session().openDialogCount(), 0u) << session.lastDialog().text;
    }
    fresh.conflicts = 0;
    ASSERT_TRUE(session.click(f, "btnCareless").ok()) << "the session goes on";
  }
  gStore = &store;
}

// What an event asks to judge at its end runs once its handler is done and before its unit
// commits; a refusal there fails the event as the handler's own would. When the event
// failed, each runs after the rollback, told so. A nested event judges its own.
TEST_F(SessionTest, EndChecksRunAfterTheHandlerAndBeforeTheCommit) {
  struct Case {
    const char* name;
    bool handlerFails;
    bool checkRefuses;
    std::vector<std::string> committed;
    std::vector<std::string> seen;  // what each check saw: "ok" or "failed", with the writes pending
    int rollbacks;
  };
  const std::vector<Case> cases = {
      {"both pass", false, false, {"row", "late"}, {"ok:row", "ok:row+late"}, 0},
      {"the first check refuses", false, true, {}, {"ok:row", "failed:"}, 1},
      {"the handler fails", true, false, {}, {"failed:", "failed:"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSession session;
    FakeStore fresh;
    session.session().setUnitOfWork(fresh.hooks());
    std::vector<std::string> seen;
    auto pending = [&] {
      std::string p;
      for (const auto& r : fresh.pending) p += (p.empty() ? "" : "+") + r;
      return p;
    };
    session.run([&] {
      ui::Session* s = ui::Session::current();
      ASSERT_TRUE(s->inEvent());
      s->atEventEnd([&](bool failed) {
        seen.push_back(std::string(failed ? "failed:" : "ok:") + pending());
        if (failed) return;
        fresh.pending.push_back("late");
        if (c.checkRefuses) {
          ui::ShowMessage(ui::MsgKind::Error, "settled");
          throw ui::Abort{};
        }
      });
      s->atEventEnd([&](bool failed) { seen.push_back(std::string(failed ? "failed:" : "ok:") + pending()); });
      EXPECT_TRUE(seen.empty()) << "nothing is judged while the handler runs";
      fresh.pending.push_back("row");
      if (c.handlerFails) throw ui::Abort{};
    });
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(fresh.committed, c.committed);
    EXPECT_EQ(fresh.rollbacks, c.rollbacks);
  }

  // A nested event runs its own checks at its end; the outer one's wait for the outer end.
  TestSession session;
  std::vector<std::string> order;
  session.run([&] {
    ui::Session* s = ui::Session::current();
    s->atEventEnd([&](bool) { order.push_back("outer"); });
    s->runEvent([&] { s->atEventEnd([&](bool) { order.push_back("inner"); }); });
    order.push_back("outer handler done");
  });
  EXPECT_EQ(order, (std::vector<std::string>{"inner", "outer handler done", "outer"}));
  // Outside an event a check runs at once.
  bool ran = false;
  session.session().atEventEnd([&](bool failed) { ran = !failed; });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(session.session().inEvent());
}

TEST_F(SessionTest, BadMessagesAreRefusedAndTheSessionGoesOn) {
  auto& f = t.open<TSaveForm>();
  struct Case {
    std::string text;
    std::string refusal;
  } cases[] = {
      {"{not json", "Malformed message"},
      {"[1,2]", "Malformed message"},
      {R"({"t":"nope"})", "Unknown message type"},
      {R"({"t":"ev","form":"f1"})", "without seq"},
      {R"({"t":"ev","seq":1,"form":"f999","comp":"btnWriteOk","ev":"click"})", "Unknown form"},
      {R"({"t":"ev","seq":2,"form":")" + f.id() + R"(","comp":"btnNope","ev":"click"})", "Unknown component 'btnNope'"},
      {R"({"t":"ev","seq":3,"form":")" + f.id() + R"(","comp":"btnWriteOk","ev":"fly"})", "has no event 'fly'"},
      {R"({"t":"ev","seq":4,"form":")" + f.id() + R"(","comp":"btnOff","ev":"click"})", "disabled"},
      {R"({"t":"dlg","seq":5,"id":4242,"result":1})", "Unknown dialog"},
      {std::string(R"({"t":"ev","seq":6,"pad":")") + std::string(2u << 20, 'x') + "\"}", "too large"},
  };
  for (const auto& c : cases) {
    auto r = t.raw(c.text);
    EXPECT_NE(r.refused.find(c.refusal), std::string::npos) << c.text.substr(0, 80) << " -> " << r.refused;
  }
  EXPECT_TRUE(store.committed.empty()) << "nothing of a refused event runs";
  EXPECT_GE(log.size(), std::size(cases)) << "each refusal is logged";
  ASSERT_TRUE(t.click(f, "btnWriteOk").ok());
  EXPECT_EQ(store.committed.size(), 1u);
}

TEST_F(SessionTest, LateEventsForAFormJustClosedAreDroppedQuietly) {
  auto& f = t.open<TSaveForm>();
  const std::string id = f.id();
  ASSERT_TRUE(t.closeForm(f).ok());
  // The focus leaving the form, or a click already on its way, arrives after the close.
  for (const char* ev : {"exit", "click"}) {
    auto r = t.raw(R"({"t":"ev","seq":7,"form":")" + id + R"(","comp":"btnWriteOk","ev":")" + ev + "\"}");
    EXPECT_TRUE(r.ok()) << ev << ": " << r.refused;
    EXPECT_FALSE(r.raw.empty()) << "the event is answered";
  }
  EXPECT_TRUE(store.committed.empty()) << "nothing of the closed form runs";
  // A form this session never showed is still refused.
  EXPECT_NE(t.raw(R"({"t":"ev","seq":8,"form":"f77","comp":"btnWriteOk","ev":"click"})").refused.find("Unknown form 'f77'"),
            std::string::npos);
}

TEST_F(SessionTest, ReplySendsOnlyChangedProperties) {
  auto& f = t.open<TSaveForm>();
  auto r = t.click(f, "btnInc");
  json reply = json::parse(r.raw);
  ASSERT_EQ(reply["seq"].get<int>(), 1);
  ASSERT_EQ(reply["ops"].size(), 1u) << r.raw;
  const auto& op = reply["ops"][0];
  EXPECT_EQ(op["op"], "set");
  EXPECT_EQ(op["comp"], "lblCount");
  EXPECT_EQ(op["props"], json({{"caption", "1"}}));
  // Nothing changed: an empty reply.
  r = t.click(f, "btnWriteOk");
  EXPECT_TRUE(json::parse(r.raw)["ops"].empty()) << r.raw;
}

// An edit that refuses what was typed and puts its text back: the browser, which shows the
// typed text, is told the text again although the server's text did not change.
class TRefusingEdit : public ui::Form {
 public:
  TRefusingEdit() {
    setName("RefusingEdit");
    auto& e = add<ui::Edit>("edDay");
    e.Text = "12";
    e.OnChange = [&e] {
      if (e.Text.size() >= 2 && e.Text > "31") e.Text = "12";
    };
  }
};

TEST_F(SessionTest, TextPutBackAfterTypingIsSentAgain) {
  auto& f = t.open<TRefusingEdit>();
  for (const char* ev : {"change", "exit"}) {
    auto r = t.event(f, "edDay", ev, R"({"value":"40"})");
    ASSERT_TRUE(r.ok()) << r.refused;
    const json ops = json::parse(r.raw)["ops"];
    ASSERT_EQ(ops.size(), 1u) << ev << " " << r.raw;
    EXPECT_EQ(ops[0]["comp"], "edDay");
    EXPECT_EQ(ops[0]["props"], json({{"text", "12"}})) << ev;
  }
  // Text typed and kept is what the browser shows already: nothing to send.
  auto r = t.event(f, "edDay", "change", R"({"value":"15"})");
  EXPECT_TRUE(json::parse(r.raw)["ops"].empty()) << r.raw;
}

TEST_F(SessionTest, HelloRedrawsEveryOpenFormAndDialog) {
  auto& f = t.open<TSaveForm>();
  t.click(f, "btnInc");
  t.run([] { ui::Confirm("Delete?", [](int) {}); });
  json state = json::parse(t.hello());
  ASSERT_EQ(state["t"], "state");
  int forms = 0, dialogs = 0;
  for (const auto& op : state["ops"]) {
    if (op["op"] == "form.open") {
      ++forms;
      EXPECT_EQ(op["form"]["id"], f.id());
      bool found = false;
      for (const auto& c : op["form"]["children"])
        if (c["name"] == "lblCount") found = c["props"]["caption"] == "1";
      EXPECT_TRUE(found) << "the form is described as it is now";
    }
    if (op["op"] == "dialog") ++dialogs;
  }
  EXPECT_EQ(forms, 1);
  EXPECT_EQ(dialogs, 1);
}

TEST_F(SessionTest, PushesWhileDisconnectedArriveWithTheNextHello) {
  auto& f = t.open<TSaveForm>();
  std::vector<std::string> got;
  t.session().setSink(nullptr);
  t.session().pushNow([](ui::Writer& w) {
    w.prop("op", "progress");
    w.prop("id", 7);
  });
  t.session().setSink([&](std::string m) { got.push_back(std::move(m)); });
  t.session().process(R"({"t":"hello"})");
  ASSERT_EQ(got.size(), 1u);
  json state = json::parse(got[0]);
  bool sawProgress = false, sawForm = false;
  for (const auto& op : state["ops"]) {
    sawProgress = sawProgress || op["op"] == "progress";
    sawForm = sawForm || (op["op"] == "form.open" && op["form"]["id"] == f.id());
  }
  EXPECT_TRUE(sawProgress);
  EXPECT_TRUE(sawForm);
}

TEST(MessageBoxWithoutSession, IsLoggedAndAnsweredWithTheDefault) {
  std::vector<std::string> log;
  ui::SetLogSink([&](const std::string& l) { log.push_back(l); });
  int yes = 0, no = 0, ok = 0;
  ui::Confirm("Overwrite?", [&](int r) { yes = r; }, true);
  ui::Confirm("Overwrite?", [&](int r) { no = r; }, false);
  ui::ShowMessage(ui::MsgKind::Warning, "Low stock", [&](int r) { ok = r; });
  ui::SetLogSink(nullptr);
  EXPECT_EQ(yes, ui::mrYes);
  EXPECT_EQ(no, ui::mrNo);
  EXPECT_EQ(ok, ui::mrOk);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[2].find("Low stock"), std::string::npos);
}

}  // namespace

namespace {
// The ops of a reply to a click that changed one component: a single "set" of exactly
// `props` (none at all when props is null).
void expectSetOf(const json& ops, const char* comp, const json& props, const char* what) {
  if (props.is_null()) {
    EXPECT_TRUE(ops.empty()) << what << ": " << ops.dump();
    return;
  }
  ASSERT_EQ(ops.size(), 1u) << what << ": " << ops.dump();
  EXPECT_EQ(ops[0]["comp"], comp) << what;
  EXPECT_EQ(ops[0]["props"], props) << what;
}
}  // namespace

// A control with properties of every shape a control writes; each case of the test below
// changes some of them in a click and checks the reply carries exactly those.
struct ProbeState {
  std::string text = "a";
  std::int64_t number = 5;
  bool numberAsText = false;
  bool flag = false;
  std::vector<std::string> list{"x", "y"};
  std::string member = "v";
  std::string dupFirst = "p", dupLast = "q";
  bool nestedReversed = false;
  std::string nestedDupFirst = "m", nestedDupLast = "n";
};

class TProbe : public ui::Component {
 public:
  const char* type() const override { return "probe"; }
  void writeProps(ui::Writer& w) const override {
    w.prop("text", s.text);
    if (s.numberAsText)
      w.prop("number", std::to_string(s.number));
    else
      w.prop("number", s.number);
    w.prop("flag", s.flag);
    w.prop("list", s.list);
    w.key("obj");
    w.beginObject();
    auto member = [&] { w.prop("k", s.member); };
    auto inner = [&] {
      w.key("inner");
      w.beginArray();
      w.value(s.number);
      w.endArray();
    };
    if (s.nestedReversed) {
      inner();
      member();
    } else {
      member();
      inner();
    }
    w.prop("d", s.nestedDupFirst);
    w.prop("d", s.nestedDupLast);
    w.endObject();
    // Written twice: the browser gets the last value.
    w.prop("dup", s.dupFirst);
    w.prop("dup", s.dupLast);
  }
  ProbeState s;
};

class TProbeForm : public ui::Form {
 public:
  TProbeForm() {
    setName("ProbeForm");
    probe = &add<TProbe>("probe");
    add<ui::Label>("lblQuiet").Caption = "still";
    add<ui::Button>("btnGo").OnClick = [this] { change(probe->s); };
  }
  TProbe* probe;
  std::function<void(ProbeState&)> change;
};

TEST_F(SessionTest, ReplyCarriesExactlyThePropertiesAHandlerChanged) {
  struct Case {
    const char* what;
    std::function<void(ProbeState&)> change;
    json props;  // null: no op at all
  };
  const std::vector<Case> cases = {
      {"text", [](ProbeState& s) { s.text = "b"; }, {{"text", "b"}}},
      {"number to the text of its digits", [](ProbeState& s) { s.numberAsText = true; }, {{"number", "5"}}},
      {"flag", [](ProbeState& s) { s.flag = true; }, {{"flag", true}}},
      {"one element of a list", [](ProbeState& s) { s.list[1] = "z"; }, {{"list", {"x", "z"}}}},
      {"two elements of a list swapped", [](ProbeState& s) { std::swap(s.list[0], s.list[1]); },
       {{"list", {"y", "x"}}}},
      {"a member of a nested object", [](ProbeState& s) { s.member = "w"; },
       {{"obj", {{"d", "n"}, {"inner", {5}}, {"k", "w"}}}}},
      {"a number written in two places", [](ProbeState& s) { s.number = 6; },
       {{"number", 6}, {"obj", {{"d", "n"}, {"inner", {6}}, {"k", "v"}}}}},
      // The JSON of a nested object does not keep the order its members were written in.
      {"a nested object's members written in another order", [](ProbeState& s) { s.nestedReversed = true; },
       nullptr},
      {"a nested repeated key's overwritten value", [](ProbeState& s) { s.nestedDupFirst = "r"; }, nullptr},
      {"a nested repeated key's last value", [](ProbeState& s) { s.nestedDupLast = "r"; },
       {{"obj", {{"d", "r"}, {"inner", {5}}, {"k", "v"}}}}},
      {"changed and put back in the same event", [](ProbeState& s) { s.text = "x"; s.text = "a"; }, nullptr},
      {"a repeated key's overwritten value", [](ProbeState& s) { s.dupFirst = "r"; }, nullptr},
      {"a repeated key's last value", [](ProbeState& s) { s.dupLast = "r"; }, {{"dup", "r"}}},
  };
  auto& f = t.open<TProbeForm>();
  for (const Case& c : cases) {
    // Back to the first state, which the browser is sent before the case begins.
    f.change = [](ProbeState& s) { s = ProbeState{}; };
    t.click(f, "btnGo");
    f.change = c.change;
    expectSetOf(json::parse(t.click(f, "btnGo").raw)["ops"], "probe", c.props, c.what);
    // What was sent is remembered: the same click again changes nothing.
    f.change = [](ProbeState&) {};
    EXPECT_TRUE(json::parse(t.click(f, "btnGo").raw)["ops"].empty()) << c.what;
  }
}

// A label whose every common member a click may change: the members every control writes
// are compared as one block, so each one of them must still reach the browser alone.
class TCommonForm : public ui::Form {
 public:
  TCommonForm() {
    setName("CommonForm");
    lbl = &add<ui::Label>("lbl");
    add<ui::Button>("btnGo").OnClick = [this] { change(*lbl); };
  }
  ui::Label* lbl;
  std::function<void(ui::Label&)> change;
};

namespace {
void resetLabel(ui::Label& l) {
  l.Caption = "ab";
  l.Hint = ui::BiStr();
  l.Enabled = l.Visible = true;
  l.Color.clear();
  l.TextFont = ui::Font{};
  l.Tag = 0;
  l.Alignment = ui::Align::None;
  l.Width = l.Height = l.Flex = 0;
  l.ChildLayout = ui::Layout::Dock;
  l.Columns = l.Gap = l.Padding = 0;
  l.WordWrap = false;
}
}  // namespace

TEST_F(SessionTest, EveryCommonMemberAChangeTouchesIsSent) {
  const json plainFont = {{"name", ""}, {"size", 0}, {"bold", false}, {"italic", false}, {"color", ""}};
  auto font = [&](const char* k, json v) {
    json f = plainFont;
    f[k] = std::move(v);
    return json{{"font", f}};
  };
  struct Case {
    const char* what;
    std::function<void(ui::Label&)> change;
    json props;
  };
  const std::vector<Case> cases = {
      {"caption", [](ui::Label& l) { l.Caption = "abc"; }, {{"caption", "abc"}}},
      {"text moved from the caption to the hint", [](ui::Label& l) { l.Caption = ""; l.Hint = "ab"; },
       {{"caption", ""}, {"hint", "ab"}}},
      {"hint", [](ui::Label& l) { l.Hint = "tip"; }, {{"hint", "tip"}}},
      {"enabled", [](ui::Label& l) { l.Enabled = false; }, {{"enabled", false}}},
      {"visible", [](ui::Label& l) { l.Visible = false; }, {{"visible", false}}},
      {"colour", [](ui::Label& l) { l.Color = "red"; }, {{"color", "red"}}},
      {"font name", [](ui::Label& l) { l.TextFont.name = "Tahoma"; }, font("name", "Tahoma")},
      {"font size", [](ui::Label& l) { l.TextFont.size = 12; }, font("size", 12)},
      {"font bold", [](ui::Label& l) { l.TextFont.bold = true; }, font("bold", true)},
      {"font italic", [](ui::Label& l) { l.TextFont.italic = true; }, font("italic", true)},
      {"font colour", [](ui::Label& l) { l.TextFont.color = "blue"; }, font("color", "blue")},
      {"font colour moved to the colour", [](ui::Label& l) { l.TextFont.color = "red"; l.Color = ""; },
       font("color", "red")},
      {"tag beyond 32 bits", [](ui::Label& l) { l.Tag = std::int64_t{1} << 40; }, {{"tag", std::int64_t{1} << 40}}},
      {"alignment", [](ui::Label& l) { l.Alignment = ui::Align::Client; }, {{"align", "client"}}},
      {"width", [](ui::Label& l) { l.Width = 80; }, {{"w", 80}}},
      {"height", [](ui::Label& l) { l.Height = 20; }, {{"h", 20}}},
      {"flex", [](ui::Label& l) { l.Flex = 1; }, {{"flex", 1}}},
      {"layout", [](ui::Label& l) { l.ChildLayout = ui::Layout::Row; }, {{"layout", "row"}}},
      {"columns", [](ui::Label& l) { l.Columns = 3; }, {{"cols", 3}}},
      {"gap", [](ui::Label& l) { l.Gap = 4; }, {{"gap", 4}}},
      {"padding", [](ui::Label& l) { l.Padding = 6; }, {{"pad", 6}}},
      {"a member of the label itself", [](ui::Label& l) { l.WordWrap = true; }, {{"wrap", true}}},
      {"changed and put back", [](ui::Label& l) { l.TextFont.bold = true; l.TextFont.bold = false; }, nullptr},
  };
  auto& f = t.open<TCommonForm>();
  for (const Case& c : cases) {
    f.change = resetLabel;
    t.click(f, "btnGo");
    f.change = c.change;
    expectSetOf(json::parse(t.click(f, "btnGo").raw)["ops"], "lbl", c.props, c.what);
    f.change = [](ui::Label&) {};
    EXPECT_TRUE(json::parse(t.click(f, "btnGo").raw)["ops"].empty()) << c.what;
  }
}

// The browser keeps hidden controls up to date: what changed while hidden is not sent again
// when the control is shown, so it must go when it changes.
TEST_F(SessionTest, HiddenControlsChangesAreSentWhileHidden) {
  auto& f = t.open<TCommonForm>();
  f.change = [](ui::Label& l) {
    l.Visible = false;
    l.Caption = "hidden";
  };
  json ops = json::parse(t.click(f, "btnGo").raw)["ops"];
  ASSERT_EQ(ops.size(), 1u) << ops.dump();
  EXPECT_EQ(ops[0]["props"], json({{"caption", "hidden"}, {"visible", false}}));
  f.change = [](ui::Label& l) { l.TextFont.size = 14; };
  ops = json::parse(t.click(f, "btnGo").raw)["ops"];
  ASSERT_EQ(ops.size(), 1u) << ops.dump();
  EXPECT_EQ(ops[0]["props"]["font"]["size"], 14);
  f.change = [](ui::Label& l) { l.Visible = true; };
  ops = json::parse(t.click(f, "btnGo").raw)["ops"];
  ASSERT_EQ(ops.size(), 1u) << ops.dump();
  EXPECT_EQ(ops[0]["props"], json({{"visible", true}}));
}

// The form's own members go as "form.set".
TEST_F(SessionTest, FormCaptionChangeIsAFormSet) {
  auto& f = t.open<TCommonForm>();
  f.change = [&f](ui::Label&) { f.Caption = "Invoice 7"; };
  const json ops = json::parse(t.click(f, "btnGo").raw)["ops"];
  ASSERT_EQ(ops.size(), 1u) << ops.dump();
  EXPECT_EQ(ops[0]["op"], "form.set");
  EXPECT_EQ(ops[0]["props"], json({{"caption", "Invoice 7"}}));
}
