#pragma once
// A browser session without a browser: screen tests open forms, set control values, fire
// clicks and keys, answer dialogs and read messages and control states back. Events go
// through the same JSON protocol the browser uses, so what passes here passes there.
//
//   ui::testing::TestSession t;
//   auto& f = t.open<TItemEdit>();
//   t.setText(f, "edCode", "A-1");
//   t.click(f, "btnSave");
//   EXPECT_EQ(t.lastDialog().text, "Saved");
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Form.h"
#include "platform/ui/Session.h"

namespace ui::testing {

struct DialogSeen {
  int id = 0;
  std::string kind;     // error, info, warning, confirm, prompt
  std::string caption;
  std::string text;
  std::string value;    // the text a prompt opens with
  bool open = true;     // not answered yet
};

struct Reply {
  std::string refused;  // non-empty when the event was refused
  std::string raw;      // the reply message as sent
  bool ok() const { return refused.empty(); }
};

class TestSession {
 public:
  using ModuleFactory = std::function<std::shared_ptr<void>(Session&)>;
  explicit TestSession(ModuleFactory factory = {}, ClientInfo client = {"127.0.0.1", "test", true});
  ~TestSession();
  TestSession(const TestSession&) = delete;
  TestSession& operator=(const TestSession&) = delete;

  Session& session() { return *session_; }

  // Runs fn as one event of the session (current session set, unit of work, errors shown
  // as the dispatcher shows them). Returns the refusal text, if any.
  std::string run(const std::function<void()>& fn);

  // The session's single instance of F, shown.
  template <class F>
  F& open() {
    F* out = nullptr;
    run([&] {
      F& f = FormInstance<F>();
      f.Show();
      out = &f;
    });
    return *out;
  }

  // ---- events through the protocol ----
  Reply event(const Form& form, const std::string& comp, const std::string& ev,
              const std::string& argsJson = "{}");
  // A command the browser sends as part of the same act as the event before it (a grid's
  // row move after the post of the row it leaves): dropped when that event was refused.
  Reply chained(const Form& form, const std::string& comp, const std::string& ev,
                const std::string& argsJson = "{}");
  Reply click(const Form& form, const std::string& comp);
  Reply dblclick(const Form& form, const std::string& comp);
  // Types a text: "change" then "exit" with the value.
  Reply setText(const Form& form, const std::string& comp, const std::string& text);
  Reply change(const Form& form, const std::string& comp, const std::string& valueJson);
  Reply key(const Form& form, const std::string& comp, const std::string& key, bool shift = false,
            bool ctrl = false, bool alt = false, const std::string& extraArgsJson = "");
  Reply closeForm(const Form& form);
  // Answers an open dialog (mrYes, mrNo, mrOk, mrCancel) with an optional typed value.
  Reply answer(int dialogId, int result, const std::string& value = {});
  Reply answerLast(int result, const std::string& value = {});
  // Sends any raw text as the browser would.
  Reply raw(const std::string& json);
  // A file the web layer stored for an upload control: queued as the web layer queues it,
  // then run on this thread.
  void upload(const Form& form, const std::string& comp, const std::string& storedPath,
              const std::string& originalName);
  // "hello": the full state message.
  std::string hello();

  // ---- reading back ----
  std::vector<DialogSeen> dialogs() const { return dialogs_; }
  std::vector<DialogSeen> openDialogs() const;
  DialogSeen lastDialog() const;  // empty kind when none
  // Texts of every message box shown so far, in order.
  std::vector<std::string> messages() const;
  void clearMessages();
  const std::vector<std::string>& sent() const { return sent_; }
  // Ops of a kind seen so far ("form.open", "download", "focus" ...), as JSON texts.
  std::vector<std::string> ops(const std::string& kind) const;

  template <class C>
  C& comp(const Form& form, const std::string& name) {
    Component* c = form.findComponent(name);
    if (!c) throw std::runtime_error("no component " + name);
    return dynamic_cast<C&>(*c);
  }

 private:
  void received(const std::string& msg);
  void settle();
  std::shared_ptr<Session> session_;
  std::vector<std::string> sent_;
  std::vector<DialogSeen> dialogs_;
  std::int64_t seq_ = 0;
};

}  // namespace ui::testing
