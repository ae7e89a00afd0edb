#pragma once
// Who calls the main stock: every call carries either the user name and password of a
// user of the main stock (HTTP Basic) or a token the main stock gave at such a login (HTTP
// Bearer). A login is checked by the same rules as the login screen: the argon2id hash, the
// account's expiry, and the slow-down of an address after repeated failures (shared with
// the login screen). A token lives a few minutes, belongs to the address it was given to,
// and dies early when the user's password changes, the account expires or the user goes.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "mainlink/ServedCall.h"

class Tx11AdoConnection;

class TLinkAuthenticator {
 public:
  explicit TLinkAuthenticator(std::chrono::seconds tokenLifetime = std::chrono::minutes(10))
      : lifetime_(tokenLifetime) {}

  struct TOutcome {
    std::optional<TLinkUser> User;  // empty: refused
    EServedRefusal Refusal;
    std::string NewToken;  // given at a login with the user name and password
  };
  // today: yyyymmdd, for the account's expiry.
  TOutcome Check(const std::string& authorization, const std::string& peer, Tx11AdoConnection& conn, int today);

  void SetTokenLifetime(std::chrono::seconds lifetime);

 private:
  using Clock = std::chrono::steady_clock;
  struct Token {
    TLinkUser User;
    std::string PasswordHash;  // as stored when it was given
    std::string Peer;
    Clock::time_point Expires;
  };
  TOutcome login(const std::string& credentials, const std::string& peer, Tx11AdoConnection& conn, int today);
  TOutcome bearer(const std::string& token, const std::string& peer, Tx11AdoConnection& conn, int today);
  std::string issue(const TLinkUser& user, const std::string& hash, const std::string& peer);

  std::mutex mutex_;
  std::chrono::seconds lifetime_;
  std::map<std::string, Token> tokens_;
};
