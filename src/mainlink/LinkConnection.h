#pragma once
// A branch's connection to the main stock: the address its parameter lines give, the user
// of the main stock it calls as, and the HTTP(S) client (libcurl) that posts the calls.
//
// The first call logs in with the user name and password; the main stock answers with a
// short-lived token that later calls carry instead, and a call whose token has expired
// logs in again once. Every call has a connect limit and a whole-call limit (longer for the
// methods that move a whole package: IsTransferMethod), and a reply
// larger than its limit is refused. Over HTTPS the main stock's certificate is checked
// against the system's trusted certificates, or against the certificate file given.
//
// One connection belongs to one session and is used by one event at a time.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mainlink/LinkAddress.h"

class TLinkCommand;

struct TLinkLogin {
  std::string UserName;
  std::string Password;
};

// How long a call may take. An interactive call (a version, a lookup, a login) must be
// answered within seconds, or the user waits on a main stock that accepted the connection
// and went silent; a whole package downloaded or uploaded may take minutes.
struct TLinkLimits {
  std::chrono::milliseconds Connect{std::chrono::seconds(5)};
  std::chrono::milliseconds Call{std::chrono::seconds(15)};
  std::chrono::milliseconds Transfer{std::chrono::minutes(5)};
  std::size_t MaxReplyBytes = 96u << 20;   // a reply carries a package base64-coded
  std::size_t MaxStreamBytes = 32u << 20;  // one file sent or received
};

// The limits every new connection takes unless given its own (the defaults above until set).
TLinkLimits LinkLimits();
void SetLinkLimits(const TLinkLimits& limits);

// The HTTP answer of one posted call.
struct TLinkReply {
  long Status = 0;
  std::string Body;
};

class TLinkConnection {
 public:
  // Throws ELinkError (Settings) when the lines lead nowhere.
  TLinkConnection(std::vector<std::string> params, TLinkLogin login, std::string certificateFile = {},
                  TLinkLimits limits = LinkLimits());
  ~TLinkConnection();
  TLinkConnection(const TLinkConnection&) = delete;
  TLinkConnection& operator=(const TLinkConnection&) = delete;

  const std::vector<std::string>& Params() const { return params_; }
  const TLinkAddress& Address() const { return address_; }
  const TLinkLimits& Limits() const { return limits_; }

  // Opens the link: the main stock answers its version to this user. Throws ELinkError.
  void Open();
  // A connection of its own to the same main stock as the same user, open when this one is
  // and carrying its token: a whole transfer runs on one, so that the session's interactive
  // calls never wait behind it.
  std::shared_ptr<TLinkConnection> Twin() const;
  // The same, giving up its calls by limits of its own.
  std::shared_ptr<TLinkConnection> Twin(const TLinkLimits& limits) const;
  bool Connected() const { return connected_; }
  // The version the main stock answered when the link opened.
  const std::string& ServerVersion() const { return serverVersion_; }

  // A new command for a server method ("TMethodAdmin.GetVersion"); counted.
  std::unique_ptr<TLinkCommand> CreateCommand(const std::string& methodText);
  int CommandsCreated() const { return commandsCreated_; }

  // Posts one call (a JSON body) and answers the main stock's reply to a call it accepted.
  // Throws ELinkError for a transport failure or a refusal (with the main stock's reason).
  std::string Post(const std::string& methodText, const std::string& body);
  // The token of the last login, kept for the next calls.
  void SetToken(std::string token);
  bool HasToken() const;

  // Stops the call under way, or the next one when none is (the user's Cancel pressed
  // before the call began), from any thread: it ends at once with "Cancelled". A call clears
  // it when it ends.
  void Cancel() { cancelled_ = true; }
  // Forgets a Cancel that came after its call had ended, so that it stops no later call.
  void ForgetCancel() { cancelled_ = false; }

 private:
  TLinkReply send(const std::string& methodText, const std::string& body, bool withToken);
  // What a transfer broken with the network library's code `code` means, in the session's
  // language: what happened and what it means for the data.
  std::string brokenText(int code, bool upload) const;

  std::vector<std::string> params_;
  TLinkAddress address_;
  TLinkLogin login_;
  std::string certificateFile_;
  TLinkLimits limits_;
  mutable std::mutex mutex_;
  std::string token_;
  bool connected_ = false;
  std::string serverVersion_;
  int commandsCreated_ = 0;
  std::atomic<bool> cancelled_{false};
  // The language of the session that made the connection: a call made off that session's
  // thread still answers in it.
  bool rtl_ = false;
  struct Curl;
  std::unique_ptr<Curl> curl_;
};

// The main stock's methods that move a whole package, given the longer limit.
bool IsTransferMethod(const std::string& methodText);
// Those that send the branch's package (which the main stock may take though no answer came).
bool IsUploadMethod(const std::string& methodText);
// What a call that failed or was cancelled left: nothing, or for an upload nothing here.
std::string LinkUnchangedText(bool upload, bool arabic);

// The certificate file a branch trusts for its main stock: "mainstock.pem" in the files
// folder when it is there, else "" (the system's trusted certificates).
std::string LinkCertificateFile(const std::string& filesFolder);
