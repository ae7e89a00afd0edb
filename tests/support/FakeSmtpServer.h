#pragma once
// A local SMTP server for tests: one listening socket on 127.0.0.1 (or on every address of
// the machine, to be reached as another host would reach it), a thread answering
// one conversation at a time, PLAIN login checked against a password, every accepted
// message kept with its envelope and every command line kept as it came. It can be taken
// down (nothing listens on its port, a conversation under way is cut) and brought back on
// the same port.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mailtest {

struct SmtpMessage {
  std::string login;                    // "" without a login
  std::string from;                     // MAIL FROM
  std::vector<std::string> recipients;  // RCPT TO, in order
  std::string data;                     // headers and body
};

class FakeSmtpServer {
 public:
  explicit FakeSmtpServer(std::string password, bool everyAddress = false);
  ~FakeSmtpServer();
  int port() const { return port_; }
  std::vector<SmtpMessage> messages();
  // Logins the server was offered, accepted or not (the password sent, in clear).
  std::vector<std::string> passwordsSeen();
  // Every line the clients sent outside DATA, in order, each without its CRLF.
  std::vector<std::string> commandLines();
  int connections();
  void down();
  void up();

 private:
  void serve();
  void conversation(int client);
  void listen(int port);
  void record(const std::string& line);
  std::string password_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<SmtpMessage> messages_;
  std::vector<std::string> passwordsSeen_;
  std::vector<std::string> commandLines_;
  int connections_ = 0;
  bool everyAddress_ = false;
  std::thread thread_;
};

// The bytes a base64 text carries (an AUTH PLAIN line, a B-encoded header word); characters
// outside the alphabet, padding included, are passed over.
std::string Base64Decoded(const std::string& text);

}  // namespace mailtest
