/*
 * Builds the two ends of a link in one process and a TCP relay that can stand between them. The
 * main stock seeds its database, wraps it in a service and serves that on a loopback port, which
 * is then written into the branch's settings so that the branch's commands reach it. Writes and
 * text reads open a connection of their own, so they see committed data only. The relay runs on
 * one thread, which owns the connections; the test's thread steers it through atomics and a
 * mutex-guarded callback.
 */
#include "LinkFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <stdexcept>
#include <vector>

#include "foundation/library/LetterCode.h"
#include "foundation/library/LibraryPaths.h"
#include "foundation/session/UniServerModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/admin/AdminServices.h"
#include "frame/dialogs/OpenFileDialog.h"
#include "frame/login/LoginThrottle.h"
#include "frame/security/PasswordHash.h"
#include "mainlink/MainStockConnect.h"
#include "mainlink/LinkOperations.h"
#include "mainlink/MainStockService.h"
#include "mainlink/SetupConnection.h"
#include "platform/ui/MessageBox.h"
#include "platform/web/Server.h"

namespace linktest {

// Without a database this returns early: the service and server stay null and the port stays 0, so
// a test has to ask available() before using them.
MainStock::MainStock(Engine e, const std::string& certDir) : db_(e) {
  if (!available()) return;
  // A failed login of one test must not slow the next one down.
  LoginThrottle().Reset();
  // Hashed once for every test: the slow hash is the point of a password, not of a fixture.
  static const std::string branchHash = HashPassword(kBranchPassword), expiredHash = HashPassword(kExpiredPassword);
  exec("Insert Into secUsers (User_id, Parent_id, User_name, User_pass, Features) Values (3, 1, ?, ?, 4095)",
       {kBranchUser, branchHash});
  exec("Insert Into secUsers (User_id, Parent_id, User_name, User_pass, Features, Expires, Expire_date) "
       "Values (4, 1, ?, ?, 4095, 1, 20200101)",
       {kExpiredUser, expiredHash});
  // Store 7 carries -1 as its main-store flag, so a select has to test for non-zero rather than
  // for 1.
  exec("Insert Into Stores (Store_id, Store_name, Store_nameE, Is_Main_store, Is_Expiry_store) Values "
       "(1, 'المستودع الرئيسي', 'Main store', 1, 0), (2, 'مستودع الصلاحية', 'Expiry store', 0, 1), "
       "(5, 'فرع الشمال', 'North branch', 0, 0), (6, 'فرع الجنوب', 'South branch', 0, 0), "
       "(7, 'مستودع قديم', 'Old main store', -1, 0)");
  // Only store 5 is allowed to the branch's user; a test that sends for store 6 adds that row
  // itself.
  exec("Insert Into Stores_user (Store_id, User_id) Values (?, 3)", {kBranchStore});

  service_ = std::make_unique<TMainStockService>([this] { return db_.openAnother(); });
  ServeLinkMethods(*service_);
  ServePackageMethods(*service_, dir());
  web::ServerOptions o;
  o.port = 0;
  o.bindAddress = "127.0.0.1";
  o.ioThreads = 1;
  o.log = [](const std::string&) {};
  // The call is answered before the flag is looked at, so its changes are already made when the
  // reply turns into a 502. The exchange clears the flag in the same step, so one request loses
  // one reply.
  o.rpc = [this](const web::RpcRequest& call) {
    web::RpcResponse r = service_->Answer(call);
    if (dropNextReply_.exchange(false)) {
      r.status = 502;
      r.body = "{}";
    }
    return r;
  };
  if (!certDir.empty()) {
    o.https = true;
    o.certDir = certDir;
  }
  server_ = std::make_unique<web::Server>(o);
  server_->start();
  // Port 0 lets the system choose, so the real number is known only after start().
  port_ = server_->port();
}

MainStock::~MainStock() { stop(); }

// Also runs from the destructor, after a test may have stopped the server already. The server is
// declared after the service and the database, so it is destroyed before what its handler uses.
void MainStock::stop() {
  if (server_) server_->stop();
}

void MainStock::holds(const std::vector<std::string>& items) {
  if (!available()) return;  // the test skips
  // Units are added only to an empty table, so a unit a test made earlier is kept. The items are
  // inserted as given, with no look at whether one is there.
  if (count("Select Count(*) From LUnit") == 0)
    exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'علبة', 'Box'), (2, 'شريط', 'Strip')");
  for (const std::string& item : items)
    exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id) Values (?, ?, ?, 1)",
         {item, "صنف " + item, "Item " + item});
}

void MainStock::exec(const std::string& sql, const db::Params& params) {
  auto conn = db_.openAnother();
  auto r = conn->exec(sql, params);
  if (!r.ok) throw std::runtime_error(r.error + "\n" + sql);
  // A unit of work still open is committed here, since the connection ends with this call and the
  // other connections must see the write.
  if (conn->inUnitOfWork() && !conn->commit()) throw std::runtime_error(conn->lastError());
}

std::string MainStock::rows(const std::string& sql) { return RowsText(*db_.openAnother(), sql); }

namespace {
// A decimal the engine handed over as text (PostgreSQL's numeric).
bool IsNumberText(const std::string& t) {
  if (t.empty()) return false;
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  return end == t.c_str() + t.size();
}
}  // namespace

std::string RowsText(db::Connection& c, const std::string& sql) {
  const auto r = c.query(sql);
  if (!r.ok) throw std::runtime_error(r.error + "\n" + sql);
  std::string out;
  for (const auto& row : r.rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) out += "|";
      if (row[i].isNull()) {
        out += "NULL";
      } else if (const std::string t = row[i].AsString(); row[i].isText() && !IsNumberText(t)) {
        out += t;
      } else {
        char buf[64];
        // Fifteen significant digits make the engines agree: the text "4.150" and the float 4.15
        // both print as 4.15, and a date such as 20271231 stays whole.
        std::snprintf(buf, sizeof buf, "%.15g", row[i].isText() ? std::strtod(t.c_str(), nullptr) : row[i].AsFloat());
        out += buf;
      }
    }
    out += "\n";
  }
  return out;
}

db::Value MainStock::scalar(const std::string& sql, const db::Params& params) {
  return db_.openAnother()->query(sql, params).scalar();
}

// The branch runs on its own engine, whatever engine the main stock uses.
Branch::Branch(Engine /*mainStockEngine*/, bool arabic, Engine own) : a(4095, {}, arabic, own) {
  // The branch's own settings file and ports, and the program's link wiring.
  SetMainIniName(dir() + "Kestrum.ini");
  SetDataSnapPorts({8077, 8078});
  a.s.module->AppPath = dir();
  InstallMainStockLink();
  // Starts from the pickers in place and replaces two of them, so the others keep working.
  TAdminPickers pickers = AdminPickers();
  pickers.MainStockStores = MainStockStores;
  pickers.SetupMainStockConnection = [](std::function<void()> onOk) {
    TSetupConnection::ShowMainStock([onOk = std::move(onOk)](int result) {
      if (result == ui::mrOk && onOk) onOk();
    });
  };
  SetAdminPickers(std::move(pickers));
}

// The connector belongs to the class, not to this session, so it would outlast the branch if it
// were not cleared.
Branch::~Branch() { TUniMainModule::SetDataSnapConnector(nullptr); }

void Branch::storeLink(int type, int tcp, int http, const std::string& host, const std::string& path,
                       const std::string& user, const std::string& password) {
  ini().WriteValues("MainstockConnection", {{"TCP", std::to_string(tcp)},
                                            {"HTTP", std::to_string(http)},
                                            {"Type", std::to_string(type)},
                                            {"Host", host},
                                            {"Path", path},
                                            {"Password", StrToLetterHex(password).value()}});
  ini().WriteString("Login", "User name", user);
}

// Puts a fresh settings record in the module, so stock positions and other settings from before
// the call are gone. Call it before changing any.
void LinkTo(Branch& b, MainStock& main) {
  b.storeLink(1, main.port(), 0, "127.0.0.1");
  auto setup = std::make_shared<TAppSetupDataRec>();
  setup->LinktoMainStock = true;
  setup->ClientStock_ID = kBranchStore;
  b.module().SetupData = setup;
}

Relay::Relay(std::uint16_t target) : target_(target) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener_, 16) != 0)
    throw std::runtime_error("the relay cannot listen");
  socklen_t len = sizeof addr;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, because run() uses the listener at once.
  thread_ = std::thread([this] { run(); });
}

// The loop sees the flag within about 50 ms, its poll timeout. The join comes before the close so
// that the thread never polls a closed descriptor.
Relay::~Relay() {
  stop_ = true;
  thread_.join();
  close(listener_);
}

void Relay::silence(std::function<void()> onRequest) {
  {
    std::lock_guard lk(mutex_);
    onRequest_ = std::move(onRequest);
  }
  // Set after the callback is stored, so the relay's thread cannot meet the silence without it.
  silent_ = true;
}

void Relay::resume() {
  // The silence ends before the old connections are ordered closed. The other way round, one
  // accepted in between would have no upstream and stay open after the clean-up.
  silent_ = false;
  resumed_ = true;
}

void Relay::cutAnswers(std::size_t bodyBytes) {
  // The limit is stored before the switch, so the first answer cut already uses it.
  cutAfter_ = bodyBytes;
  cut_ = true;
}

void Relay::wholeAnswers() { cut_ = false; }

void Relay::run() {
  struct Pair {
    int client, upstream;  // upstream -1: a connection of the silence
    std::string answer;    // what the upstream sent so far, while answers are cut
  };
  std::vector<Pair> pairs;
  // Only marks the pair as closed. Erasing it here would shift the later pairs away from their
  // entries in fds; the next turn removes it.
  auto closePair = [](Pair& p) {
    close(p.client);
    if (p.upstream >= 0) close(p.upstream);
    p.client = -1;
  };
  char buf[16384];
  while (!stop_) {
    if (resumed_.exchange(false))
      for (Pair& p : pairs)
        if (p.upstream < 0) closePair(p);
    std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
    std::vector<pollfd> fds{{listener_, POLLIN, 0}};
    for (const Pair& p : pairs) {
      fds.push_back({p.client, POLLIN, 0});
      fds.push_back({p.upstream, POLLIN, 0});  // -1 is skipped
    }
    // The timeout lets the loop notice stop_ and resumed_ when no traffic comes.
    if (poll(fds.data(), fds.size(), 50) <= 0) continue;
    // A connection accepted below has no entry in fds yet, so it is first read on the next turn.
    const std::size_t polled = pairs.size();
    if (fds[0].revents & POLLIN) {
      const int c = accept(listener_, nullptr, nullptr);
      if (c >= 0) {
        int up = -1;
        if (!silent_) {
          up = socket(AF_INET, SOCK_STREAM, 0);
          sockaddr_in addr{};
          addr.sin_family = AF_INET;
          addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          addr.sin_port = htons(target_);
          // When the target refuses, the client's connection is closed too, as it would find a
          // stopped main stock. Data waiting on other pairs is reported again by the next poll.
          if (connect(up, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(up);
            close(c);
            continue;
          }
        }
        pairs.push_back({c, up, {}});
      }
    }
    for (std::size_t i = 0; i < polled; ++i) {
      Pair& p = pairs[i];
      for (int side = 0; side < 2 && p.client >= 0; ++side) {
        // Entry 0 is the listener, then two per pair: pair 1 has its client at 3 and its upstream
        // at 4.
        const pollfd& f = fds[1 + 2 * i + side];
        if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = read(f.fd, buf, sizeof buf);
        // End of stream or an error on either side closes both.
        if (n <= 0) {
          closePair(p);
          break;
        }
        if (silent_) {
          // Read and left unanswered.
          std::function<void()> onRequest;
          {
            std::lock_guard lk(mutex_);
            // Swapped out under the lock and called outside it, so it runs at most once and may
            // itself call silence() without a deadlock.
            onRequest.swap(onRequest_);
          }
          if (side == 0 && onRequest) onRequest();
          continue;
        }
        const int to = side == 0 ? p.upstream : p.client;
        std::size_t pass = static_cast<std::size_t>(n);
        bool cutHere = false;
        if (side == 1 && cut_) {
          // The headers and cutAfter_ bytes of the body, then nothing.
          const std::size_t before = p.answer.size();
          p.answer.append(buf, static_cast<std::size_t>(n));
          const auto headersEnd = p.answer.find("\r\n\r\n");
          if (headersEnd != std::string::npos) {
            // With the blank line found at 100 and 10 body bytes allowed, the limit is 114. If 90
            // bytes had passed and 50 arrive, 24 more go through before the close. An answer that
            // stays below the limit passes whole.
            const std::size_t limit = headersEnd + 4 + cutAfter_;
            if (p.answer.size() >= limit) {
              pass = limit > before ? limit - before : 0;
              cutHere = true;
            }
          }
        }
        // write() may take only part of the buffer, so the rest is offered again.
        for (std::size_t sent = 0; sent < pass;) {
          const ssize_t w = write(to, buf + sent, pass - sent);
          if (w <= 0) break;
          sent += static_cast<std::size_t>(w);
        }
        if (cutHere) {
          closePair(p);
          break;
        }
      }
    }
  }
  for (Pair& p : pairs)
    if (p.client >= 0) closePair(p);
}

std::uint16_t UnusedPort() {
  // The acceptor closes on return, which frees the port again; nothing reserves it afterwards.
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

bool RunLinkCommand(Branch& b, void (*cmd)(bool, std::function<void(bool)>)) {
  // Captured by reference, so the command's callback must not run after this function returns.
  bool done = false;
  b.t().run([&] { cmd(false, [&](bool ok) { done = ok; }); });
  b.a.takeMessages();
  return done;
}

std::optional<bool> ItemsDataFromFile(Branch& b, const std::string& file) {
  std::optional<bool> done;
  b.t().run([&] { DownloadAllItemsData(true, [&](bool ok) { done = ok; }); });
  TOpenFileDialog* dialog = b.a.form<TOpenFileDialog>();
  EXPECT_NE(dialog, nullptr);
  // Without a slash, npos + 1 wraps to 0 and the whole string is the name.
  const std::string name = file.substr(file.find_last_of('/') + 1);
  // The result is set only once the dialog has its file; without a dialog it stays empty, and the
  // messages are still taken.
  if (dialog) b.t().upload(*dialog, "upFile", file, name);
  b.a.takeMessages();
  return done;
}

}  // namespace linktest
