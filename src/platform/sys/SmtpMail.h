#pragma once
// One plain-text e-mail sent through an SMTP server (libcurl): STARTTLS when the server
// offers it (implicit TLS on port 465), a login when a password is given, and a time limit
// on the whole exchange. A login is never sent without TLS, except to a server on this
// machine (loopback): a server that offers no TLS is then refused before the login. The outcome is a value: empty on success, else the reason.
#include <string>

namespace sys {

struct TMailMessage {
  std::string host;
  int port = 587;
  std::string from;       // the sender's address, also the login name
  std::string password;   // "" sends without a login
  std::string to;         // addresses separated by ";" or ","
  std::string cc;
  std::string bcc;        // receives the message without being named in it
  std::string subject;    // UTF-8
  std::string body;       // UTF-8; lines end in "\n" or "\r\n"
  int timeoutSeconds = 30;
};

// "localhost", "::1" or an address of 127.0.0.0/8.
bool IsLoopbackHost(const std::string& host);

// Sends the message; "" when the server accepted it, else the reason (refused login,
// unreachable host, time-out, refused recipient).
std::string SendMail(const TMailMessage& message);

// The message as it goes over the wire (headers and body, lines ending in CRLF, a leading
// "." doubled is left to the transport). Shown for tests.
std::string MailPayload(const TMailMessage& message, const std::string& date);

}  // namespace sys
