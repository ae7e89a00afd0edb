/*
 * Decides who may call the main stock, from the authorization text and the caller's address. Check
 * sends Basic credentials to login, which passes the throttle and the account check before issue
 * makes a token, and Bearer tokens to bearer, which looks the token up and then checks the user
 * against the database again. Tokens live only in memory, in a map guarded by mutex_, which is not
 * held during the database queries.
 */
#include "mainlink/LinkAuth.h"

#include <sodium.h>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/ServerDialogs.h"
#include "frame/login/LoginThrottle.h"
#include "frame/security/UserSecurity.h"
#include "platform/db/Connection.h"
#include "platform/ui/Log.h"

namespace {

constexpr std::size_t kMaxTokens = 4096;

EServedRefusal wrongLogin() {
  return {401, "اسم المستخدم  أو كلمة المرور غير صحيحة.", "Incorrect user name or password."};
}

// A user name as it goes into the server log: quoted, control characters escaped.
std::string forLog(const std::string& name) {
  // Cutting at 100 bytes can split a UTF-8 character; the replace handler writes a substitute
  // where dump would otherwise throw.
  return nlohmann::json(name.substr(0, 100)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

void TLinkAuthenticator::SetTokenLifetime(std::chrono::seconds lifetime) {
  // issue() reads lifetime_ under the same lock; tokens already given keep their old expiry.
  std::lock_guard lk(mutex_);
  lifetime_ = lifetime;
}

TLinkAuthenticator::TOutcome TLinkAuthenticator::Check(const std::string& authorization, const std::string& peer,
                                                       Tx11AdoConnection& conn, int today) {
  if (startsWith(authorization, "Basic ")) return login(authorization.substr(6), peer, conn, today);
  if (startsWith(authorization, "Bearer ")) return bearer(authorization.substr(7), peer, conn, today);
  TOutcome out;
  out.Refusal = {401, "المستودع الرئيسي يطلب اسم مستخدم وكلمة مرور الفرع.",
                 "The main stock asks for the branch's user name and password."};
  return out;
}

TLinkAuthenticator::TOutcome TLinkAuthenticator::login(const std::string& credentials, const std::string& peer,
                                                       Tx11AdoConnection& conn, int today) {
  TOutcome out;
  std::string plain;
  try {
    plain = Base64Decode(credentials);
  } catch (const std::exception&) {
    // Unreadable Base64 becomes an empty name and password and still goes through the throttle.
    plain.clear();
  }
  // Only the first colon splits, so a:b:c gives name a and password b:c.
  const auto colon = plain.find(':');
  const std::string name = colon == std::string::npos ? std::string() : plain.substr(0, colon);
  const std::string password = colon == std::string::npos ? std::string() : plain.substr(colon + 1);
  // Counted before the check, so that calls arriving together cannot slip past the count.
  if (const int wait = LoginThrottle().Begin(peer, name); wait > 0) {
    const std::string n = std::to_string(wait);
    out.Refusal = {429, "محاولات دخول خاطئة كثيرة. حاول مرة أخرى بعد " + n + " ثانية.",
                   "Too many failed logins. Try again in " + n + " seconds."};
    return out;
  }

  TUserSecurity security(conn);
  const TLoginCheck check = security.CheckAccount(name, password, today);
  if (check != TLoginCheck::Accepted) {
    const bool expired = check == TLoginCheck::Expired;
    const int failures = LoginThrottle().Failures(peer, name);
    ui::LogLine("Main-stock link: login refused from " + peer + " for user name " + forLog(name) + ": " +
                (expired ? "account expired" : "wrong user name or password") + " (failure " +
                std::to_string(failures) + " of this name from this address)");
    out.Refusal = expired ? EServedRefusal{401, "انتهت صلاحية هذا الحساب.", "This account has expired."} : wrongLogin();
    return out;
  }
  LoginThrottle().Succeeded(peer, name);
  // CheckAccount gives only a verdict; the token also needs the user's id and stored hash.
  auto r = conn.Db()->query("Select User_id, User_pass From secUsers Where User_name = ? And Parent_id > 0", {name});
  if (!r.ok || r.rows.empty()) {
    out.Refusal = wrongLogin();
    return out;
  }
  TLinkUser user{static_cast<int>(r.rows[0][0].AsInteger()), name};
  out.NewToken = issue(user, r.rows[0][1].AsString(), peer);
  out.User = std::move(user);
  return out;
}

TLinkAuthenticator::TOutcome TLinkAuthenticator::bearer(const std::string& token, const std::string& peer,
                                                        Tx11AdoConnection& conn, int today) {
  TOutcome out;
  // Set up front so that each early return below already carries the refusal. On success User is
  // filled, and that marks the call as accepted.
  out.Refusal = {401, "انتهت صلاحية الدخول. سجل الدخول مرة أخرى.", "The login has expired. Log in again."};
  Token entry;
  {
    std::lock_guard lk(mutex_);
    auto it = tokens_.find(token);
    if (it == tokens_.end()) return out;
    // Expiry is fixed at issue, and use does not extend it. A token shown from another address is
    // dropped, not just refused.
    if (it->second.Expires <= Clock::now() || it->second.Peer != peer) {
      tokens_.erase(it);
      return out;
    }
    // Copied under the lock, because another thread may erase the entry once it is released.
    entry = it->second;
  }
  // The user as the database has it now: still there, same password, not expired.
  auto r = conn.Db()->query("Select User_pass, Expires, Expire_date From secUsers Where User_id = ? And Parent_id > 0",
                            {entry.User.User_id});
  // A failed query counts as not current and costs the token. The account still works on
  // Expire_date itself and is refused from the next day; with Expires at 0 or no positive date it
  // does not run out.
  const bool current = r.ok && !r.rows.empty() && r.rows[0][0].AsString() == entry.PasswordHash &&
                       !(r.rows[0][1].AsInteger() != 0 && r.rows[0][2].AsInteger() > 0 && today > r.rows[0][2].AsInteger());
  if (!current) {
    std::lock_guard lk(mutex_);
    tokens_.erase(token);
    return out;
  }
  out.User = entry.User;
  return out;
}

std::string TLinkAuthenticator::issue(const TLinkUser& user, const std::string& hash, const std::string& peer) {
  // 32 random bytes become 64 hex digits, and the buffer's extra character holds the terminating
  // zero.
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  const auto now = Clock::now();
  std::lock_guard lk(mutex_);
  // Expired tokens go first, so that live ones are dropped only when they alone fill the table.
  for (auto it = tokens_.begin(); it != tokens_.end();)
    it = it->second.Expires <= now ? tokens_.erase(it) : std::next(it);
  // A flood of logins must not grow the table without end: the oldest go first.
  while (tokens_.size() >= kMaxTokens) {
    auto oldest = tokens_.begin();
    for (auto it = tokens_.begin(); it != tokens_.end(); ++it)
      if (it->second.Expires < oldest->second.Expires) oldest = it;
    // At 4096 entries one goes, leaving 4095, and the insert below brings the table back to the
    // limit.
    tokens_.erase(oldest);
  }
  tokens_[hex] = Token{user, hash, peer, now + lifetime_};
  return hex;
}
