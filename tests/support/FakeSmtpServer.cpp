/*
 * Runs a small SMTP server on its own thread so that a test can send mail and then inspect what
 * arrived. The thread loops in serve(), accepts a client and runs its whole conversation before
 * taking the next. What it records is shared with the test's thread, so both sides touch it under
 * the mutex, and the accessors return copies. The waits for a client or its data last at most 50
 * ms, which lets down() stop the thread soon.
 */
#include "support/FakeSmtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace mailtest {

// Each character adds six bits, and a byte leaves as soon as eight are held. For "TWE=", T and W
// (19, 22) make 1238, and 1238 >> 4 is 77, 'M', with four bits left; E (4) completes 97, 'a'. The
// last two bits are dropped.
std::string Base64Decoded(const std::string& text) {
  static const std::string t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int bits = 0, value = 0;
  for (char c : text) {
    const auto p = t.find(c);
    if (p == std::string::npos) continue;
    value = (value << 6) | static_cast<int>(p);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out;
}

namespace {

// A conversation's lines; a client that goes silent never holds the server past down().
class Lines {
 public:
  Lines(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}
  bool next(std::string& line) {
    for (;;) {
      // One recv may bring several lines or part of one, so the buffer is searched before the
      // socket is read again.
      if (const auto at = buffer_.find("\r\n"); at != std::string::npos) {
        line = buffer_.substr(0, at);
        buffer_.erase(0, at + 2);
        return true;
      }
      pollfd p{fd_, POLLIN, 0};
      const int ready = poll(&p, 1, 50);
      // Tested before the poll result, so a client that keeps sending cannot delay the stop.
      if (stop_) return false;
      if (ready <= 0) continue;
      char chunk[4096];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // MSG_NOSIGNAL keeps a client that has hung up from killing the test process with SIGPIPE.
  void say(const std::string& text) {
    const std::string out = text + "\r\n";
    (void)!send(fd_, out.data(), out.size(), MSG_NOSIGNAL);
  }

 private:
  int fd_;
  const std::atomic<bool>& stop_;
  std::string buffer_;
};

bool startsWith(const std::string& s, const char* prefix) { return strncasecmp(s.c_str(), prefix, std::strlen(prefix)) == 0; }

// Takes the first open and the last close: "MAIL FROM:<bob> SIZE=9" gives "bob", and "<>" gives an
// empty string. Without such a pair the whole line comes back.
std::string between(const std::string& s, char open, char close) {
  const auto a = s.find(open), b = s.rfind(close);
  return a == std::string::npos || b == std::string::npos || b < a ? s : s.substr(a + 1, b - a - 1);
}

}  // namespace

FakeSmtpServer::FakeSmtpServer(std::string password, bool everyAddress)
    : password_(std::move(password)), everyAddress_(everyAddress) {
  // Port 0 lets the system pick a free port, which listen() reads back into port_ for port() and
  // up().
  listen(0);
}

void FakeSmtpServer::listen(int port) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  // Lets up() bind the same port again while connections from before down() are still in
  // TIME_WAIT.
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(everyAddress_ ? INADDR_ANY : INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listener_, 4);
  socklen_t len = sizeof addr;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Must be cleared before the thread starts, or serve() would return at once after an earlier
  // down().
  stop_ = false;
  thread_ = std::thread([this] { serve(); });
}

void FakeSmtpServer::down() {
  if (listener_ < 0) return;
  stop_ = true;
  // Joined before the close, so the thread never polls a closed descriptor.
  thread_.join();
  close(listener_);
  listener_ = -1;
}

void FakeSmtpServer::up() {
  if (listener_ < 0) listen(port_);
}

FakeSmtpServer::~FakeSmtpServer() { down(); }

std::vector<std::string> FakeSmtpServer::commandLines() {
  std::lock_guard<std::mutex> lock(mutex_);
  return commandLines_;
}

int FakeSmtpServer::connections() {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

void FakeSmtpServer::record(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  commandLines_.push_back(line);
}

std::vector<SmtpMessage> FakeSmtpServer::messages() {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

std::vector<std::string> FakeSmtpServer::passwordsSeen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return passwordsSeen_;
}

void FakeSmtpServer::serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++connections_;
    }
    conversation(client);
    close(client);
  }
}

void FakeSmtpServer::conversation(int client) {
  Lines io(client, stop_);
  io.say("220 fake.test ESMTP");
  SmtpMessage m;
  std::string line;
  auto checkPlain = [&](const std::string& encoded) {
    // authzid \0 authcid \0 password
    const std::string plain = Base64Decoded(encoded);
    const auto first = plain.find('\0');
    // Without any separator, first + 1 wraps to 0 and this search fails too, so the login is
    // refused. For "\0bob\0pw" the separators are at 0 and 4: the user is the three characters
    // from 1, the password starts at 5.
    const auto second = plain.find('\0', first + 1);
    const std::string user = plain.substr(first + 1, second - first - 1);
    if (second != std::string::npos) {
      std::lock_guard<std::mutex> lock(mutex_);
      passwordsSeen_.push_back(plain.substr(second + 1));
    }
    if (second != std::string::npos && plain.substr(second + 1) == password_) {
      m.login = user;
      io.say("235 2.7.0 Authentication successful");
    } else {
      io.say("535 5.7.8 Authentication credentials invalid");
    }
  };
  while (io.next(line)) {
    record(line);
    if (startsWith(line, "EHLO")) {
      // A hyphen after the code marks a reply line with more to follow, a space the last one.
      io.say("250-fake.test\r\n250-AUTH PLAIN\r\n250 8BITMIME");
    } else if (startsWith(line, "HELO")) {
      io.say("250 fake.test");
    } else if (startsWith(line, "AUTH PLAIN")) {
      std::string encoded = line.size() > 11 ? line.substr(11) : std::string();
      // The client may send its credentials with the command or wait for the 334 prompt and send
      // them on the next line.
      if (encoded.empty()) {
        io.say("334 ");
        if (!io.next(encoded)) return;
        record(encoded);
      }
      checkPlain(encoded);
    } else if (startsWith(line, "MAIL FROM:")) {
      m.from = between(line, '<', '>');
      io.say("250 OK");
    } else if (startsWith(line, "RCPT TO:")) {
      m.recipients.push_back(between(line, '<', '>'));
      io.say("250 OK");
    } else if (startsWith(line, "DATA")) {
      io.say("354 End data with <CR><LF>.<CR><LF>");
      std::string data;
      while (io.next(line) && line != ".") data += line + "\r\n";
      m.data = data;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(m);
      }
      io.say("250 OK queued");
    } else if (startsWith(line, "QUIT")) {
      io.say("221 Bye");
      return;
    } else {
      io.say("250 OK");
    }
  }
}

}  // namespace mailtest
