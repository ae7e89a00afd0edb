#pragma once
// One plain-text e-mail sent through an SMTP server (libcurl): STARTTLS when the server
// offers it (implicit TLS on port 465), a login when a password is given, and a time limit
// on the whole exchange. A login is never sent without TLS, except to a server on this
// machine (loopback): a server that offers no TLS is then refused before the login.
//
// Nothing a screen hands over reaches the dialogue unchecked: every address must be a plain
// address (MailAddress.h), and no CR, LF or NUL may stand in a name, the subject or the
// host, so no value can add a command or a header line. Such a message is refused before
// any connection. Names and subjects that are not plain ASCII go as RFC 2047 encoded words.
#include <string>

namespace sys {

struct TMailMessage {
  std::string host;
  int port = 587;
  std::string from;       // the sender's address, also the login name
  std::string password;   // "" sends without a login
  std::string to;         // addresses separated by ";" or ","
  std::string toName;     // the first recipient's name in the To header; "" for none (UTF-8)
  std::string cc;
  std::string bcc;        // receives the message without being named in it
  std::string subject;    // UTF-8
  std::string body;       // UTF-8; lines end in "\n" or "\r\n"
  int timeoutSeconds = 30;
};

// Why a message did not go. A screen turns it into words of the session's language; the
// detail (the library's or the server's own text) is for the log.
enum class MailFailure {
  None,
  UnsafeText,   // an address, a name, the subject or the host cannot go into the dialogue
  NoServer,     // no server or no recipient set
  Unreachable,  // the server could not be reached or stopped answering
  TimedOut,
  Login,        // the server refused the sender's login
  NoTls,        // a login was due and the server offers no TLS
  Refused,      // the server refused the sender, a recipient or the message
  Other,
};

struct TMailResult {
  MailFailure failure = MailFailure::None;
  std::string detail;  // English, for the log
  bool sent() const { return failure == MailFailure::None; }
};

// "localhost", "::1" or an address of 127.0.0.0/8.
bool IsLoopbackHost(const std::string& host);

// Why the message may not go into an SMTP dialogue (names the field), or "" when it may.
std::string UnsafeMailText(const TMailMessage& message);

// Sends the message. A message UnsafeMailText refuses is never sent.
TMailResult SendMail(const TMailMessage& message);

// The message as it goes over the wire (headers and body, lines ending in CRLF, a leading
// "." doubled is left to the transport). Shown for tests.
std::string MailPayload(const TMailMessage& message, const std::string& date);

// A header value: as it stands when it is short plain ASCII, else RFC 2047 encoded words
// (UTF-8, base64) of at most 75 characters each, folded onto continuation lines.
std::string EncodedHeaderText(const std::string& text);

// A display name before an address: a quoted string when plain ASCII, else encoded words.
std::string EncodedDisplayName(const std::string& name);

}  // namespace sys
