/*
 * Drives a Session from the test's own thread by handing it protocol messages as JSON text and
 * recording what its sink sends back. The helpers for events and dialog answers build a message
 * and pass it to raw, which processes it, settles the follow-up work and picks the reply out of
 * the messages that arrived meanwhile. Each arriving message goes through received, which keeps
 * the text and notes new dialogs, so the reading functions work from these two records and not
 * from the session.
 */
#include "platform/ui/testing/TestSession.h"

#include <unistd.h>

#include <atomic>

#include "platform/ui/Event.h"
#include "platform/ui/detail/Json.h"

namespace ui::testing {

using detail::json;

namespace {
// The process id keeps test programs running side by side from sharing a session id, and
// with it a download or temporary folder one of them would delete under the other.
std::string newId() {
  static std::atomic<int> n{0};
  return "test-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}
}  // namespace

TestSession::TestSession(ModuleFactory factory, ClientInfo client)
    : session_(std::make_shared<Session>(newId(), std::move(client))) {
  // Set before the factory runs, so that messages sent while the module is being built are
  // recorded too.
  session_->setSink([this](std::string m) { received(m); });
  // Tests hold forms by reference and look at them after the event that closed them.
  session_->keepClosedForms();
  if (factory) {
    SessionScope scope(session_.get());
    session_->setModule(factory(*session_));
  }
}

TestSession::~TestSession() {
  // The session is shared and may outlive this object, while the sink holds a bare this pointer.
  session_->setSink(nullptr);
}

void TestSession::received(const std::string& msg) {
  sent_.push_back(msg);
  // With exceptions off, text that is not JSON gives a discarded value; it stays in sent_ but is
  // searched for no dialogs.
  json j = json::parse(msg, nullptr, false);
  if (j.is_discarded() || !j.contains("ops")) return;
  for (const auto& op : j["ops"]) {
    const std::string kind = op.value("op", "");
    if (kind == "dialog") {
      DialogSeen d;
      d.id = op.value("id", 0);
      d.kind = op.value("kind", "");
      d.caption = op.value("caption", "");
      d.text = op.value("text", "");
      if (op.contains("input") && op["input"].contains("value") && op["input"]["value"].is_string())
        d.value = op["input"]["value"].get<std::string>();
      // A reconnect's state repeats open dialogs: keep one entry each.
      bool known = false;
      // The first entry wins along with its open flag, so a dialog already answered stays closed
      // when its id comes again.
      for (const auto& x : dialogs_) known = known || x.id == d.id;
      if (!known) dialogs_.push_back(d);
    }
  }
}

std::string TestSession::run(const std::function<void()>& fn) {
  std::string refused;
  try {
    // Only a Refused is turned into text. Another exception that leaves runEvent goes on to the
    // test and skips settle.
    session_->runEvent(fn);
  } catch (const Refused& r) {
    refused = r.what();
  }
  settle();
  return refused;
}

void TestSession::settle() {
  // What the event handed to other threads comes back as later events: they run here, as
  // the worker pool would run them, before the test looks.
  while (session_->waitForPosted())
    while (session_->runQueued()) {
    }
}

Reply TestSession::raw(const std::string& text) {
  // sent_ only grows, so the messages caused by this call are those from this index on. If none of
  // them is a reply, the result stays empty and its ok() is true.
  const std::size_t before = sent_.size();
  session_->process(text);
  settle();
  Reply r;
  for (std::size_t i = before; i < sent_.size(); ++i) {
    json j = json::parse(sent_[i], nullptr, false);
    if (j.is_discarded()) continue;
    const std::string t = j.value("t", "");
    if (t == "reply" || t == "refused") {
      r.raw = sent_[i];
      // The default text keeps ok() false when the message carries no text of its own.
      if (t == "refused") r.refused = j.value("text", "refused");
      else if (j.contains("refused")) r.refused = j["refused"].get<std::string>();
    }
  }
  return r;
}

Reply TestSession::event(const Form& form, const std::string& comp, const std::string& ev,
                         const std::string& argsJson) {
  // Events, chained events and dialog answers draw on the same counter, which starts at 1.
  json msg = {{"t", "ev"}, {"seq", ++seq_}, {"form", form.id()}, {"comp", comp}, {"ev", ev}};
  // Malformed arguments throw here, before anything reaches the session.
  msg["args"] = json::parse(argsJson.empty() ? "{}" : argsJson);
  return raw(msg.dump());
}

Reply TestSession::chained(const Form& form, const std::string& comp, const std::string& ev,
                           const std::string& argsJson) {
  json msg = {{"t", "ev"}, {"seq", ++seq_}, {"form", form.id()}, {"comp", comp}, {"ev", ev}, {"chain", true}};
  msg["args"] = json::parse(argsJson.empty() ? "{}" : argsJson);
  return raw(msg.dump());
}

Reply TestSession::click(const Form& form, const std::string& comp) { return event(form, comp, "click"); }
Reply TestSession::dblclick(const Form& form, const std::string& comp) { return event(form, comp, "dblclick"); }

Reply TestSession::change(const Form& form, const std::string& comp, const std::string& valueJson) {
  // The value is spliced in as JSON, so a number is passed as 5 but a text needs its own quotes,
  // as "\"A-1\"".
  return event(form, comp, "change", "{\"value\":" + valueJson + "}");
}

Reply TestSession::setText(const Form& form, const std::string& comp, const std::string& text) {
  // Dumping the text as JSON adds the quotes and escapes that change expects. A refused change is
  // returned at once and no exit follows it.
  const std::string v = json(text).dump();
  Reply r = change(form, comp, v);
  if (!r.ok()) return r;
  return event(form, comp, "exit", "{\"value\":" + v + "}");
}

Reply TestSession::key(const Form& form, const std::string& comp, const std::string& k, bool shift, bool ctrl,
                       bool alt, const std::string& extraArgsJson) {
  // The extra arguments go in first, so the key and modifiers given as parameters replace members
  // of the same name. They must form a JSON object.
  json args = extraArgsJson.empty() ? json::object() : json::parse(extraArgsJson);
  args["key"] = k;
  args["shift"] = shift;
  args["ctrl"] = ctrl;
  args["alt"] = alt;
  return event(form, comp, "keydown", args.dump());
}

Reply TestSession::closeForm(const Form& form) { return event(form, "", "close"); }

Reply TestSession::answer(int dialogId, int result, const std::string& value) {
  // Marked before sending, because handling the answer may add dialogs to the list being walked.
  // The mark stays even if the answer is refused.
  for (auto& d : dialogs_)
    if (d.id == dialogId) d.open = false;
  json msg = {{"t", "dlg"}, {"seq", ++seq_}, {"id", dialogId}, {"result", result}, {"value", value}};
  return raw(msg.dump());
}

Reply TestSession::answerLast(int result, const std::string& value) {
  // Searches from the newest dialog back. The iterator is not used after answer is called, since
  // the list may grow and reallocate meanwhile.
  for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it)
    if (it->open) return answer(it->id, result, value);
  Reply r;
  r.refused = "no open dialog";
  return r;
}

void TestSession::upload(const Form& form, const std::string& comp, const std::string& storedPath,
                         const std::string& originalName) {
  session_->uploaded(form.id(), comp, storedPath, originalName);
  // Drained directly, because settle reaches runQueued only after waitForPosted has returned true.
  while (session_->runQueued()) {
  }
  settle();
}

std::string TestSession::hello() {
  const std::size_t before = sent_.size();
  session_->process(R"({"t":"hello"})");
  // Matches the raw text, so it relies on the message being written without spaces around the
  // colon. The first state message is returned, or an empty string when there is none.
  for (std::size_t i = before; i < sent_.size(); ++i)
    if (sent_[i].find("\"t\":\"state\"") != std::string::npos) return sent_[i];
  return {};
}

std::vector<DialogSeen> TestSession::openDialogs() const {
  std::vector<DialogSeen> out;
  for (const auto& d : dialogs_)
    if (d.open) out.push_back(d);
  return out;
}

// The newest dialog recorded, whether or not it has been answered.
DialogSeen TestSession::lastDialog() const { return dialogs_.empty() ? DialogSeen{} : dialogs_.back(); }

std::vector<std::string> TestSession::messages() const {
  std::vector<std::string> out;
  for (const auto& d : dialogs_) out.push_back(d.text);
  return out;
}

void TestSession::clearMessages() {
  std::vector<DialogSeen> keep;
  // Open dialogs are kept so that answerLast can still find them. Dropped ids are forgotten, so
  // one that came again would be recorded as a new open dialog.
  for (const auto& d : dialogs_)
    if (d.open) keep.push_back(d);
  dialogs_ = std::move(keep);
}

std::vector<std::string> TestSession::ops(const std::string& kind) const {
  std::vector<std::string> out;
  // Parses every message again from the start; clearMessages does not shorten this history.
  for (const auto& m : sent_) {
    json j = json::parse(m, nullptr, false);
    if (j.is_discarded() || !j.contains("ops")) continue;
    for (const auto& op : j["ops"])
      if (op.value("op", "") == kind) out.push_back(op.dump());
  }
  return out;
}

}  // namespace ui::testing
