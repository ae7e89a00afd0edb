#pragma once
// Two installations for the link's tests. The main stock: a database of its own (SQLite, or
// PostgreSQL when KESTRUM_PG_DSN is set) with the branch's user allowed the branch's store,
// an expired user and a few stores, served by a web server on a free port of its own (HTTP,
// or HTTPS with a certificate the test made), answering link calls as the program does. The
// branch: a program folder of its own (its "Kestrum.ini" and files folder), its own database
// and a browser session logged in as its administrator, with the program's link wiring.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AdminSession.h"
#include "foundation/library/IniFile.h"
#include "foundation/settings/SettingsDb.h"
#include "platform/db/Connection.h"

class TMainStockService;
namespace web {
class Server;
}

namespace linktest {

using settingstest::Engine;

// The branch's user at the main stock, and its store there.
inline constexpr const char* kBranchUser = "North";
inline constexpr const char* kBranchPassword = "north-Pass-1";
inline constexpr int kBranchStore = 5;
// A user of the main stock whose account expired in 2020.
inline constexpr const char* kExpiredUser = "Old";
inline constexpr const char* kExpiredPassword = "old-Pass-1";

class MainStock {
 public:
  // certDir: HTTPS with the cert.pem and key.pem there; empty: plain HTTP.
  explicit MainStock(Engine e = Engine::Sqlite, const std::string& certDir = {});
  ~MainStock();
  bool available() const { return db_.available(); }
  std::uint16_t port() const { return port_; }
  // The main stock stops answering (its port is then closed).
  void stop();
  TMainStockService& service() { return *service_; }
  // The program folder, which is also its files folder (trailing "/").
  const std::string& dir() const { return db_.dir(); }
  // The next call's reply is lost on the way back (the call itself runs).
  void dropNextReply() { dropNextReply_ = true; }
  void exec(const std::string& sql, const db::Params& params = {});
  db::Value scalar(const std::string& sql, const db::Params& params = {});
  int count(const std::string& sql) { return static_cast<int>(scalar(sql).AsInteger()); }
  // The rows of a select as text (RowsText).
  std::string rows(const std::string& sql);
  // Its own connection, as the tests read it.
  db::Connection& conn() { return db_.conn(); }
  // Another connection to its database (another user's session).
  std::unique_ptr<db::Connection> another() const { return db_.openAnother(); }
  // The items a branch's packages name, as the main stock holds them (in unit 1; units 1 and
  // 2 made when there are none): a package naming an item the main stock lacks is refused.
  void holds(const std::vector<std::string>& items);

 private:
  settingstest::EngineDb db_;
  std::unique_ptr<TMainStockService> service_;
  std::unique_ptr<web::Server> server_;
  std::uint16_t port_ = 0;
  std::atomic<bool> dropNextReply_{false};
};

class Branch {
 public:
  // own: the branch's own database (SQLite unless a test asks for PostgreSQL).
  explicit Branch(Engine e = Engine::Sqlite, bool arabic = false, Engine own = Engine::Sqlite);
  bool available() const { return a.s.db.available(); }
  ~Branch();
  ui::testing::TestSession& t() { return a.t(); }
  TUniMainModule& module() { return *a.s.module; }
  // The program folder, which is also its files folder (trailing "/").
  const std::string& dir() const { return a.s.db.dir(); }
  IniFile ini() const { return IniFile(dir() + "Kestrum.ini"); }
  // Stores link settings as a successful OK of the settings form would.
  void storeLink(int type, int tcp, int http, const std::string& host, const std::string& path = {},
                 const std::string& user = kBranchUser, const std::string& password = kBranchPassword);

  admintest::AdminSession a;
};

// Links the branch to the main stock as its store kBranchStore, the link switched on.
void LinkTo(Branch& b, MainStock& main);

// A command of the main stock menu as the branch's user runs it: whether its Done said done
// (false when it never ran); the messages shown are taken.
bool RunLinkCommand(Branch& b, void (*cmd)(bool, std::function<void(bool)>));

// "Download all items data" from a package file the branch's user uploads: whether it was
// done (nothing when the command did not finish); the messages shown are taken.
std::optional<bool> ItemsDataFromFile(Branch& b, const std::string& file);

// A relay on a port of its own to another port (a main stock's), which can go silent: it then
// accepts connections and reads what they send, and never answers nor passes anything on, as
// a main stock that hung. Resumed, it relays again (the connections of the silence close).
class Relay {
 public:
  explicit Relay(std::uint16_t target);
  ~Relay();
  std::uint16_t port() const { return port_; }
  // onRequest runs on the relay's thread the first time a request arrives in the silence.
  void silence(std::function<void()> onRequest = {});
  void resume();
  // From now on every answer is cut off: its headers and `bodyBytes` bytes of its body go
  // through, then the connection closes (a main stock that died while answering).
  void cutAnswers(std::size_t bodyBytes);
  // Answers go through whole again.
  void wholeAnswers();

 private:
  void run();
  std::uint16_t target_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stop_{false}, silent_{false}, resumed_{false}, cut_{false};
  std::atomic<std::size_t> cutAfter_{0};
  std::mutex mutex_;
  std::function<void()> onRequest_;
  std::thread thread_;
};

// The rows of a select as text, one line per row, values separated by "|": numbers in their
// shortest decimal form whatever the engine's type, null as "NULL".
std::string RowsText(db::Connection& c, const std::string& sql);

// A free TCP port on 127.0.0.1 that nobody listens on (just now).
std::uint16_t UnusedPort();

}  // namespace linktest
