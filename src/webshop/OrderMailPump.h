#pragma once
// The server's own sender of the order mails that are due: a thread of the process that,
// every little while, claims the mails whose retry is due and sends them, so a failed mail
// goes when due in a quiet shop too, not only when somebody places an order or opens the
// delivery board. It works on a connection of its own, with the mail settings as the
// database holds them; whatever fails is logged and tried again at the next pass, and
// nothing it meets ends the process. Stopped (and joined) when the server stops.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace db {
class Connection;
}

namespace webshop {

class TOrderMailPump {
 public:
  // connect opens the configured database (null while there is none); a pass runs every
  // `every`, the first at once.
  using Connect = std::function<std::unique_ptr<db::Connection>()>;
  TOrderMailPump(Connect connect, std::chrono::milliseconds every);
  ~TOrderMailPump();
  TOrderMailPump(const TOrderMailPump&) = delete;
  TOrderMailPump& operator=(const TOrderMailPump&) = delete;

  void start();
  // Ends the thread after the mail being sent, if any; the mails it claimed but did not
  // send are taken again once their claim ran out.
  void stop();

 private:
  void run();
  void pass();
  bool stopping();

  Connect connect_;
  std::chrono::milliseconds every_;
  std::unique_ptr<db::Connection> conn_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::string lastFailure_;
  std::thread thread_;
};

}  // namespace webshop
