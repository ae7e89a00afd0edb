#pragma once
// The mail of each web order is kept with the order (table Order_Mail): its message, whether
// it went, how often it was tried and why the last try failed. A mail is recorded before its
// first try, so it is never lost; one that did not go is tried again by the retry pass (run
// by the server's own mail pump when due, and after each new order and by the delivery
// board), at growing intervals and at most
// kOrderMailTries times in all. Every try is claimed first by one conditional update that
// is committed before anything is sent, so two sessions never send the same mail; a try
// whose outcome never came back (its session ended) is claimed again once its lease ran
// out. The delivery board lists the orders whose mail has not gone.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/SmtpMail.h"

struct TAppSetupDataRec;
namespace db {
class Connection;
}

namespace webshop {

inline constexpr int kOrderMailTries = 6;
// How long a claimed try may take before another pass may take the mail again.
inline constexpr std::int64_t kOrderMailLeaseSeconds = 300;
// The wait after the n-th failed try: the first retry's wait (2 minutes unless the server's
// settings say otherwise), then three times longer each time.
std::int64_t OrderMailRetryDelay(int tries);
// The first retry's wait, process-wide (0 or less: the 2 minutes).
void SetOrderMailFirstRetry(std::int64_t seconds);

// Records the mail of booking (store, number) and sends it off the session's thread; its
// outcome is recorded when it comes back. A message without a recipient records nothing.
void SendOrderMail(int store, int number, const sys::TMailMessage& message);

// A try of a mail claimed by a pass: whose booking, which try, the message with the mail
// settings as they stand.
struct TClaimedOrderMail {
  int store = 0, number = 0, tries = 0;
  sys::TMailMessage message;
};
// Claims on c the mails that are due (at most a pass's worth) and commits the claims;
// nothing while mail sending is off in settings.
std::vector<TClaimedOrderMail> ClaimDueOrderMails(db::Connection& c, const TAppSetupDataRec& settings);
// Records on c (committed) how a try went.
void RecordOrderMail(db::Connection& c, int store, int number, int tries, const sys::TMailResult& result);

// The session's pass: claims the mails that are due, commits the claims, and sends each off
// the session's thread. Nothing happens while mail sending is off in the settings.
void RetryOrderMails();
// The retry pass as an event of its own, after the current one.
void RetryOrderMailsSoon();

// What the delivery board says of a mail not sent after `tries` tries, the last failing
// for `failure` (a sys::MailFailure), in the session language.
std::string OrderMailStateText(int tries, int failure);

}  // namespace webshop
