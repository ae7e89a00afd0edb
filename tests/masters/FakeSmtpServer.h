#pragma once
// A local SMTP server for tests: one listening socket on 127.0.0.1, a thread answering
// one conversation at a time, PLAIN login checked against a password, every accepted
// message kept with its envelope.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace masterstest {

struct SmtpMessage {
  std::string login;                    // "" without a login
  std::string from;                     // MAIL FROM
  std::vector<std::string> recipients;  // RCPT TO, in order
  std::string data;                     // headers and body
};

class FakeSmtpServer {
 public:
  explicit FakeSmtpServer(std::string password);
  ~FakeSmtpServer();
  int port() const { return port_; }
  std::vector<SmtpMessage> messages();

 private:
  void serve();
  void conversation(int client);
  std::string password_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<SmtpMessage> messages_;
  std::thread thread_;
};

}  // namespace masterstest
