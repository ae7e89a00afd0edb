#include "webshop/OrderMailState.h"

#include <atomic>
#include <ctime>
#include <optional>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/routines/MailTexts.h"
#include "platform/db/Connection.h"
#include "platform/ui/Log.h"
#include "platform/ui/Session.h"
#include "webshop/ShopSession.h"

namespace webshop {

namespace {

// The mail's own timeout: the event never waits for it.
constexpr int kMailSeconds = 20;
// Mails claimed by one pass at most.
constexpr int kPassSize = 10;

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

const TAppSetupDataRec* Settings() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData.get() : nullptr;
}

// The stored message with the mail settings as they stand now (a server set right since
// the last try is used by the next one).
sys::TMailMessage WithSettings(sys::TMailMessage m, const TAppSetupDataRec& s) {
  m.host = s.MailHost;
  m.port = s.MailPort > 0 ? s.MailPort : 587;
  m.from = s.MailSenderAdress;
  m.password = s.MailSenderPassword;
  m.cc = s.MailCC;
  m.bcc = s.MailBCC;
  m.timeoutSeconds = kMailSeconds;
  return m;
}

// Sends a claimed try off the session's thread; the outcome is recorded in the event that
// brings it. Without a session (nothing to come back to) it is sent and recorded here.
void SendClaimed(int store, int number, int tries, const sys::TMailMessage& message) {
  ui::Session* s = ui::Session::current();
  if (!s) {
    RecordOrderMail(*ShopConn().Db(), store, number, tries, sys::SendMail(message));
    return;
  }
  s->offload<sys::TMailResult>([message] { return sys::SendMail(message); },
                               [store, number, tries](std::optional<sys::TMailResult> sent) {
                                 RecordOrderMail(*ShopConn().Db(), store, number, tries,
                                                 sent ? *sent
                                                      : sys::TMailResult{sys::MailFailure::Other, "the mail client failed"});
                               });
}

}  // namespace

void RecordOrderMail(db::Connection& c, int store, int number, int tries, const sys::TMailResult& result) {
  const std::string what = "order mail of booking " + std::to_string(store) + "/" + std::to_string(number);
  db::ExecResult r;
  if (result.sent()) {
    r = c.exec("Update Order_Mail Set Sent = 1, Failure = 0 Where Store_id = ? And Trans_type = 9 And Trans_id = ?",
               {store, number});
  } else {
    ui::LogLine("The " + what + " was not sent (try " + std::to_string(tries) + "): " + result.detail);
    // A message the mail layer refuses (an address that is none) never goes: no more tries.
    const int spent = result.failure == sys::MailFailure::UnsafeText ? kOrderMailTries : tries;
    r = c.exec("Update Order_Mail Set Failure = ?, Tries = ?, Next_try = ? Where Store_id = ? And Trans_type = 9 And "
               "Trans_id = ? And Sent = 0",
               {static_cast<int>(result.failure), spent, Now() + OrderMailRetryDelay(tries), store, number});
  }
  if (!r.ok || !c.commit()) {
    ui::LogLine("The outcome of the " + what + " could not be recorded: " + (r.ok ? c.lastError() : r.error));
    c.rollback();
  }
}

namespace {
std::atomic<std::int64_t> firstRetrySeconds{120};
}  // namespace

void SetOrderMailFirstRetry(std::int64_t seconds) { firstRetrySeconds = seconds > 0 ? seconds : 120; }

std::int64_t OrderMailRetryDelay(int tries) {
  std::int64_t delay = firstRetrySeconds;
  for (int i = 1; i < tries; ++i) delay *= 3;
  return delay;
}

void SendOrderMail(int store, int number, const sys::TMailMessage& message) {
  if (message.to.empty()) return;
  const TAppSetupDataRec* settings = Settings();
  if (!settings) return;
  db::Connection& c = *ShopConn().Db();
  // Kept with the order and claimed for its first try before anything is sent, and
  // committed at once: from here the mail can no longer be lost, and no retry pass takes it
  // while this try is under way.
  const auto r = c.exec(
      "Insert Into Order_Mail (Store_id, Trans_type, Trans_id, Mail_to, Mail_name, Subject, Body, Sent, Tries, "
      "Failure, Next_try) Values (?, 9, ?, ?, ?, ?, ?, 0, 1, 0, ?)",
      {store, number, message.to, message.toName, message.subject, message.body, Now() + kOrderMailLeaseSeconds});
  if (!r.ok || !c.commit()) {
    ui::LogLine("The order mail of booking " + std::to_string(store) + "/" + std::to_string(number) +
                " could not be recorded: " + (r.ok ? c.lastError() : r.error));
    c.rollback();
    return;
  }
  SendClaimed(store, number, 1, WithSettings(message, *settings));
}

std::vector<TClaimedOrderMail> ClaimDueOrderMails(db::Connection& c, const TAppSetupDataRec& settings) {
  if (!settings.AllowMailSender) return {};
  const std::int64_t now = Now();
  const auto due = c.query(
      "Select Store_id, Trans_id, Tries, Mail_to, Mail_name, Subject, Body From Order_Mail Where Trans_type = 9 And "
      "Sent = 0 And Tries < ? And Next_try <= ? Order By Next_try, Store_id, Trans_id",
      {kOrderMailTries, now});
  if (!due.ok) {
    ui::LogLine("The order mails due could not be read: " + due.error);
    return {};
  }
  std::vector<TClaimedOrderMail> claimed;
  for (const auto& row : due.rows) {
    if (claimed.size() >= static_cast<std::size_t>(kPassSize)) break;
    TClaimedOrderMail m{static_cast<int>(row[0].AsInteger()), static_cast<int>(row[1].AsInteger()),
                        static_cast<int>(row[2].AsInteger()) + 1, {}};
    // Taken only while still due and not taken by another pass since it was read.
    const auto took = c.exec(
        "Update Order_Mail Set Tries = Tries + 1, Next_try = ? Where Store_id = ? And Trans_type = 9 And Trans_id = ? "
        "And Sent = 0 And Tries = ? And Next_try <= ?",
        {now + kOrderMailLeaseSeconds, m.store, m.number, m.tries - 1, now});
    if (!took.ok) {
      ui::LogLine("An order mail could not be claimed: " + took.error);
      c.rollback();
      return {};
    }
    if (took.affected != 1) continue;
    m.message.to = row[3].AsString();
    m.message.toName = row[4].AsString();
    m.message.subject = row[5].AsString();
    m.message.body = row[6].AsString();
    m.message = WithSettings(std::move(m.message), settings);
    claimed.push_back(std::move(m));
  }
  if (claimed.empty()) return {};
  if (!c.commit()) {
    ui::LogLine("The claims of the order mails could not be committed: " + c.lastError());
    return {};
  }
  return claimed;
}

void RetryOrderMails() {
  const TAppSetupDataRec* settings = Settings();
  if (!settings || !settings->AllowMailSender) return;
  for (const TClaimedOrderMail& m : ClaimDueOrderMails(*ShopConn().Db(), *settings))
    SendClaimed(m.store, m.number, m.tries, m.message);
}

void RetryOrderMailsSoon() {
  if (ui::Session* s = ui::Session::current()) s->post([] { RetryOrderMails(); });
}

std::string OrderMailStateText(int tries, int failure) {
  const auto kind = static_cast<sys::MailFailure>(failure);
  if (kind == sys::MailFailure::None)
    return LangText("جار الإرسال.", "Being sent.");
  const std::string why = MailFailureText(kind);
  if (tries >= kOrderMailTries)
    return LangText("توقفت المحاولة بعد " + std::to_string(tries) + " مرات: ",
                    "Given up after " + std::to_string(tries) + " tries: ") +
           why;
  return LangText("لم يرسل بعد " + std::to_string(tries) + " محاولة، وسيعاد: ",
                  "Not sent after " + std::to_string(tries) + " tries; it will be tried again: ") +
         why;
}

}  // namespace webshop
