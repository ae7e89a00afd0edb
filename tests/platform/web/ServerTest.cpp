// The server over loopback: static files, downloads, uploads and the WebSocket, with the
// real session manager behind it.
#include <gtest/gtest.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "TestClient.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SessionManager.h"
#include "platform/ui/Writer.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/FileUpload.h"
#include "platform/web/Gzip.h"
#include "platform/web/Server.h"
#include "support/Patience.h"

namespace fs = std::filesystem;
using namespace webtest;

namespace {

std::atomic<int> uploadsCompleted{0};
std::string lastUploadName;

// A handler that is still at work, sending, when the test pulls the ground from under it.
struct SlowEvent {
  std::atomic<bool> started{false}, letGo{false}, finished{false};
  std::atomic<int> pushes{0};
  void reset() {
    started = letGo = finished = false;
    pushes = 0;
  }
} slow;

// Waits until pred holds, for at most `limit` made this machine's (only an event that never
// comes reaches it).
template <class Pred>
bool waitFor(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + testlimits::Patient(limit);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class TUploadForm : public ui::Form {
 public:
  TUploadForm() {
    setName("UploadForm");
    Caption = ui::BiStr("رفع", "Upload here");
    auto& up = add<ui::FileUpload>("upl");
    up.Limit = 1000;
    up.OnCompleted = [](const std::string& stored, const std::string& name) {
      if (fs::exists(stored)) {
        lastUploadName = name;
        ++uploadsCompleted;
      }
    };
    auto& b = add<ui::Button>("btnHello");
    b.Caption = ui::BiStr("مرحبا", "Hello");
    b.OnClick = [] { ui::ShowMessage(ui::MsgKind::Info, "Hello from the server"); };
    // Ends the session after its reply, as a change of language does.
    add<ui::Button>("btnRestart").OnClick = [] { ui::Session::current()->restart(); };
    // A long answer (about 100 KiB).
    add<ui::Button>("btnBig").OnClick = [] { ui::ShowMessage(ui::MsgKind::Info, std::string(100000, 'b')); };
    // Keeps sending progress until the test lets it go (and for a while after), then
    // answers with a message box.
    add<ui::Button>("btnSlow").OnClick = [] {
      slow.started = true;
      auto push = [] {
        ui::Session::current()->pushNow([](ui::Writer& w) {
          w.prop("op", "progress");
          w.prop("text", "still working");
        });
        ++slow.pushes;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      };
      const auto until = std::chrono::steady_clock::now() + testlimits::Patient(std::chrono::seconds(20));
      while (!slow.letGo && std::chrono::steady_clock::now() < until) push();
      for (int i = 0; i < 50; ++i) push();
      ui::ShowMessage(ui::MsgKind::Info, "Done slowly");
      slow.finished = true;
    };
  }
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class WebServer : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kestrum-web-" + web::newSessionId());
    fs::create_directories(root_ / "client");
    fs::create_directories(root_ / "files");
    std::ofstream(root_ / "client" / "index.html") << "<!doctype html><title>Kestrum</title>";
    std::string js;
    for (int i = 0; i < 2000; ++i) js += "console.log('line " + std::to_string(i % 10) + "');\n";
    std::ofstream(root_ / "client" / "app-7QK2ZD4M.js") << js;
    std::ofstream(root_ / "secret.txt") << "secret";
    ui::Sessions().setStartHook([](ui::Session&) { ui::FormInstance<TUploadForm>().Show(); });

    web::ServerOptions o;
    o.port = 0;
    o.bindAddress = "127.0.0.1";
    o.clientDir = root_ / "client";
    o.filesRoot = root_ / "files";
    o.tempDir = root_ / "temp";
    o.title = "Dravik  <web>";
    o.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex_);
      log_.push_back(line);
    };
    configure(o);
    options_ = o;
    startServer();
  }
  void startServer() {
    server_ = std::make_unique<web::Server>(options_);
    server_->start();
    port_ = server_->port();
  }
  void TearDown() override {
    if (server_) server_->stop();
    server_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  virtual void configure(web::ServerOptions&) {}

  bool logged(const std::string& needle) {
    std::lock_guard lock(logMutex_);
    for (const auto& l : log_)
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }

  // A browser session with its start form open.
  std::unique_ptr<Ws> openSession(const std::string& cookie = {}) {
    auto ws = std::make_unique<Ws>(port_, cookie);
    ws->send(R"({"t":"hello"})");
    EXPECT_TRUE(ws->readUntil("\"state\"").has_value());
    return ws;
  }

  std::string multipart(const std::string& fileName, const std::string& data) {
    return "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n--XyZ--\r\n";
  }
  Response upload(const std::string& target, const std::string& cookie, const std::string& body) {
    return request(port_, http::verb::post, target, cookie,
                   {{"Content-Type", "multipart/form-data; boundary=XyZ"}}, body);
  }

  fs::path root_;
  web::ServerOptions options_;
  std::unique_ptr<web::Server> server_;
  std::uint16_t port_ = 0;
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

TEST_F(WebServer, ServesIndexForRootAndRevalidatesByEtag) {
  auto r = get(port_, "/");
  ASSERT_EQ(r.result(), http::status::ok);
  EXPECT_EQ(r.body(), "<!doctype html><title>Dravik  &lt;web&gt;</title>");
  EXPECT_EQ(r[http::field::cache_control], "no-cache");
  std::string etag(r[http::field::etag]);
  ASSERT_FALSE(etag.empty());
  auto again = get(port_, "/", {}, {{"If-None-Match", etag}});
  EXPECT_EQ(again.result(), http::status::not_modified);
  EXPECT_TRUE(again.body().empty());

  // A changed file is served anew under a new tag.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ofstream(root_ / "client" / "index.html") << "<!doctype html><title>New</title><p>new";
  fs::last_write_time(root_ / "client" / "index.html",
                      fs::file_time_type::clock::now() + std::chrono::seconds(5));
  auto changed = get(port_, "/", {}, {{"If-None-Match", etag}});
  EXPECT_EQ(changed.result(), http::status::ok);
  EXPECT_EQ(changed.body(), "<!doctype html><title>Dravik  &lt;web&gt;</title><p>new");
}

TEST_F(WebServer, CompressesTextFilesForClientsThatAcceptGzip) {
  std::string original = slurp(root_ / "client" / "app-7QK2ZD4M.js");
  auto z = get(port_, "/app-7QK2ZD4M.js", {}, {{"Accept-Encoding", "gzip, deflate, br"}});
  ASSERT_EQ(z.result(), http::status::ok);
  EXPECT_EQ(z[http::field::content_encoding], "gzip");
  EXPECT_LT(z.body().size(), original.size() / 4);
  EXPECT_EQ(web::gzipDecompress(z.body()), original);
  // A name carrying its content hash may be kept for good.
  EXPECT_NE(std::string(z[http::field::cache_control]).find("immutable"), std::string::npos);
  EXPECT_NE(std::string(z[http::field::content_type]).find("javascript"), std::string::npos);

  auto plain = get(port_, "/app-7QK2ZD4M.js");
  EXPECT_TRUE(plain[http::field::content_encoding].empty());
  EXPECT_EQ(plain.body(), original);
}

TEST_F(WebServer, StaticPathsCannotLeaveTheClientFolder) {
  for (std::string target : {"/../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt",
                             "/nothing-here.js", "/%zz"}) {
    SCOPED_TRACE(target);
    auto r = get(port_, target);
    EXPECT_EQ(r.result(), http::status::not_found);
    EXPECT_EQ(r.body().find("secret"), std::string::npos);
  }
}

TEST_F(WebServer, WebSocketHelloGetsTheFullStateAndSetsAStrictCookie) {
  Ws ws(port_);
  EXPECT_EQ(ws.session().size(), 32u);
  EXPECT_NE(ws.setCookie().find("HttpOnly"), std::string::npos);
  EXPECT_NE(ws.setCookie().find("SameSite=Strict"), std::string::npos);
  ws.send(R"({"t":"hello","w":1200,"h":800})");
  auto state = ws.readUntil("\"state\"");
  ASSERT_TRUE(state);
  EXPECT_NE(state->find("form.open"), std::string::npos);
  EXPECT_NE(state->find("Upload here"), std::string::npos);
  EXPECT_NE(ui::Sessions().find(ws.session()), nullptr);
}

TEST_F(WebServer, ClickRoundTripDeliversTheMessageBox) {
  auto ws = openSession();
  auto f = ui::Sessions().find(ws->session())->forms().at(0)->id();
  ws->send(R"({"t":"ev","seq":1,"form":")" + f + R"(","comp":"btnHello","ev":"click","args":{}})");
  auto reply = ws->readUntil("\"reply\"");
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->find("Hello from the server"), std::string::npos);
  EXPECT_NE(reply->find("\"seq\":1"), std::string::npos);
}

TEST_F(WebServer, MalformedAndOversizedMessagesAreRefusedAndTheSessionGoesOn) {
  auto ws = openSession();
  ws->send("this is not json");
  auto r1 = ws->read();
  ASSERT_TRUE(r1);
  EXPECT_NE(r1->find("\"refused\""), std::string::npos);

  ws->send(std::string(2u << 20, 'x'));
  auto r2 = ws->read();
  ASSERT_TRUE(r2);
  EXPECT_NE(r2->find("\"refused\""), std::string::npos);
  EXPECT_NE(r2->find("larger than"), std::string::npos);
  EXPECT_TRUE(logged("larger than"));

  ws->send("{\"t\":\"hello\"}", /*binary=*/true);
  auto r3 = ws->read();
  ASSERT_TRUE(r3);
  EXPECT_NE(r3->find("\"refused\""), std::string::npos);

  auto f = ui::Sessions().find(ws->session())->forms().at(0)->id();
  ws->send(R"({"t":"ev","seq":7,"form":"nope","comp":"x","ev":"click","args":{}})");
  auto r4 = ws->readUntil("\"seq\":7");
  ASSERT_TRUE(r4);
  EXPECT_NE(r4->find("refused"), std::string::npos);

  ws->send(R"({"t":"ev","seq":8,"form":")" + f + R"(","comp":"btnHello","ev":"click","args":{}})");
  auto ok = ws->readUntil("\"seq\":8");
  ASSERT_TRUE(ok);
  EXPECT_NE(ok->find("Hello from the server"), std::string::npos);
}

TEST_F(WebServer, ReconnectWithTheCookieFindsTheSameSession) {
  std::string id;
  {
    auto first = openSession();
    id = first->session();
    first->close();
  }
  auto before = ui::Sessions().count();
  Ws again(port_, id);
  EXPECT_TRUE(again.setCookie().empty());  // same session, no new cookie
  EXPECT_EQ(again.session(), id);
  again.send(R"({"t":"hello"})");
  auto state = again.readUntil("\"state\"");
  ASSERT_TRUE(state);
  EXPECT_NE(state->find("Upload here"), std::string::npos);
  EXPECT_EQ(ui::Sessions().count(), before);

  // An id the server never issued gets a fresh session, not the offered id.
  Ws stranger(port_, "0123456789abcdef0123456789abcdef");
  EXPECT_NE(stranger.session(), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(stranger.session().size(), 32u);
}

TEST_F(WebServer, ASecondTabTakesTheSessionOver) {
  auto first = openSession();
  Ws second(port_, first->session());
  second.send(R"({"t":"hello"})");
  ASSERT_TRUE(second.readUntil("\"state\""));
  EXPECT_FALSE(first->read(std::chrono::seconds(5)));
  EXPECT_EQ(first->closeReason().code, 4000);
}

// A close code no endpoint may send is a protocol error: the server closes with 1002 rather
// than sending the code back; a code a browser may send is answered with itself.
TEST_F(WebServer, ACloseCodeNoEndpointMaySendIsAnsweredAsAProtocolError) {
  struct Case {
    std::uint16_t sent, answered;
  };
  const Case cases[] = {{999, 1002},  {1004, 1002}, {1012, 1002}, {1013, 1002}, {2999, 1002},
                        {5000, 1002}, {65535, 1002}, {1000, 1000}, {1011, 1011}, {3000, 3000}, {4999, 4999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    auto ws = openSession();
    ws->closeWith(c.sent);
    EXPECT_EQ(ws->closeReason().code, c.answered);
  }
}

// A tab may reach a session just as it ends (the idle sweep, a language change in another
// tab): its messages must still be answered, by telling it to start a new session.
TEST_F(WebServer, ATabOfASessionThatHasEndedIsToldToStartAgain) {
  auto ws = openSession();
  const std::string id = ws->session();
  ui::Sessions().find(id)->end();
  ws->send(R"({"t":"hello"})");
  EXPECT_TRUE(ws->readUntil("session.restart"));

  // Starting again with the old cookie gives a new session that draws its forms.
  Ws again(port_, id);
  EXPECT_NE(again.session(), id);
  again.send(R"({"t":"hello"})");
  EXPECT_TRUE(again.readUntil("Upload here"));
}

TEST_F(WebServer, MessagesQueuedBehindTheEventThatEndsTheSessionAreAnswered) {
  auto ws = openSession();
  auto f = ui::Sessions().find(ws->session())->forms().at(0)->id();
  auto click = [&](int seq, const std::string& comp) {
    ws->send(R"({"t":"ev","seq":)" + std::to_string(seq) + R"(,"form":")" + f + R"(","comp":")" + comp +
             R"(","ev":"click","args":{}})");
  };
  click(1, "btnRestart");
  click(2, "btnHello");
  auto reply = ws->readUntil("\"reply\"");
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->find("session.restart"), std::string::npos);
  // The second click reached an ended session: no message box, but the same instruction.
  auto next = ws->read();
  ASSERT_TRUE(next);
  EXPECT_NE(next->find("session.restart"), std::string::npos);
  EXPECT_EQ(next->find("Hello from the server"), std::string::npos);
}

// The WebSocket handshake's Origin must be this server's own, scheme, host and port; and
// only a loopback peer that asked for a loopback name counts as a browser on the server
// computer (a DNS name rebound to 127.0.0.1 does not).
TEST_F(WebServer, OriginAndHostDecideTheUpgradeAndWhetherTheBrowserIsLocal) {
  const std::string p = std::to_string(port_);
  struct Case {
    std::string origin, host;
    bool upgraded, local;
  };
  const std::vector<Case> cases = {
      {"", "127.0.0.1:" + p, true, true},
      {"http://127.0.0.1:" + p, "127.0.0.1:" + p, true, true},
      {"http://localhost:" + p, "localhost:" + p, true, true},
      {"HTTP://LocalHost:" + p, "localhost:" + p, true, true},
      {"http://[::1]:" + p, "[::1]:" + p, true, true},
      {"http://pharmacy.lan:" + p, "pharmacy.lan:" + p, true, false},
      // A rebound name: same origin as its Host, but the Host is the page's own choice.
      {"http://evil.example:" + p, "evil.example:" + p, true, false},
      {"", "evil.example:" + p, true, false},
      {"https://127.0.0.1:" + p, "127.0.0.1:" + p, false, false},  // another scheme
      {"http://127.0.0.1:1", "127.0.0.1:" + p, false, false},       // another port
      {"http://127.0.0.1", "127.0.0.1:" + p, false, false},
      {"http://evil.example", "127.0.0.1:" + p, false, false},
      {"http://evil.example:" + p, "127.0.0.1:" + p, false, false},
      {"null", "127.0.0.1:" + p, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin + " / " + c.host);
    net::io_context ioc;
    websocket::stream<beast::tcp_stream> ws(ioc);
    beast::get_lowest_layer(ws).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_));
    ws.set_option(websocket::stream_base::decorator([&](websocket::request_type& req) {
      if (!c.origin.empty()) req.set(http::field::origin, c.origin);
    }));
    websocket::response_type res;
    beast::error_code ec;
    ws.handshake(res, c.host, "/ws", ec);
    EXPECT_EQ(!ec, c.upgraded) << ec.message();
    if (ec) continue;
    const std::string id = cookieOf(std::string(res[http::field::set_cookie]));
    auto s = ui::Sessions().find(id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->client().loopback, c.local);
  }
  EXPECT_TRUE(logged("is not this server"));
}

TEST_F(WebServer, DownloadsBelongToTheirOwnSessionOnly) {
  auto a = openSession();
  auto b = openSession();
  auto sa = ui::Sessions().find(a->session());
  std::ofstream(sa->filesDir() / "R-101010.000.pdf") << "%PDF-1.4 report";
  const std::string url = sa->fileUrl("R-101010.000.pdf");

  auto own = get(port_, url, a->session());
  ASSERT_EQ(own.result(), http::status::ok);
  EXPECT_EQ(own.body(), "%PDF-1.4 report");
  EXPECT_EQ(own[http::field::content_type], "application/pdf");

  EXPECT_EQ(get(port_, url, b->session()).result(), http::status::forbidden);
  EXPECT_EQ(get(port_, url).result(), http::status::forbidden);
  EXPECT_TRUE(logged("download refused"));
  EXPECT_EQ(get(port_, "/files/" + a->session() + "/missing.pdf", a->session()).result(),
            http::status::not_found);
}

TEST_F(WebServer, DownloadPathsCannotLeaveTheSessionFolder) {
  auto a = openSession();
  auto sa = ui::Sessions().find(a->session());
  fs::create_symlink(root_ / "secret.txt", sa->filesDir() / "link.txt");
  const std::string base = "/files/" + a->session() + "/";
  for (std::string rest : {"../../secret.txt", "..%2f..%2fsecret.txt", "%2e%2e/%2e%2e/secret.txt",
                           "link.txt", "%2Fetc%2Fpasswd", "", "a%00b"}) {
    SCOPED_TRACE(rest);
    auto r = get(port_, base + rest, a->session());
    EXPECT_EQ(r.result(), http::status::forbidden);
    EXPECT_EQ(r.body().find("secret"), std::string::npos);
  }
}

TEST_F(WebServer, UploadsWithinTheLimitReachTheControl) {
  auto ws = openSession();
  auto s = ui::Sessions().find(ws->session());
  auto f = s->forms().at(0)->id();
  int before = uploadsCompleted;
  auto r = upload("/upload?form=" + f + "&comp=upl", ws->session(), multipart("photo.jpg", std::string(900, 'p')));
  ASSERT_EQ(r.result(), http::status::ok) << r.body();
  waitFor([&] { return uploadsCompleted != before; });
  EXPECT_EQ(uploadsCompleted, before + 1);
  EXPECT_EQ(lastUploadName, "photo.jpg");
  EXPECT_TRUE(fs::is_empty(root_ / "temp"));  // moved into the session, nothing left behind

  // The path form names the session too.
  auto r2 = upload("/upload/" + ws->session() + "/" + f + "/upl", ws->session(), multipart("b.png", "png"));
  EXPECT_EQ(r2.result(), http::status::ok) << r2.body();
}

TEST_F(WebServer, UploadsOverTheLimitOrForOthersAreRefused) {
  auto ws = openSession();
  auto other = openSession();
  auto f = ui::Sessions().find(ws->session())->forms().at(0)->id();
  int before = uploadsCompleted;

  struct Case {
    std::string target, cookie, body;
    http::status expected;
  };
  std::vector<Case> cases = {
      // Over the limit, announced by Content-Length and refused before the body is read.
      {"/upload?form=" + f + "&comp=upl", ws->session(), multipart("big.jpg", std::string(200000, 'x')),
       http::status::payload_too_large},
      // Over the limit by a little: the envelope's slack lets it in, the file size does not.
      {"/upload?form=" + f + "&comp=upl", ws->session(), multipart("big.jpg", std::string(1001, 'x')),
       http::status::payload_too_large},
      {"/upload?form=" + f + "&comp=nothing", ws->session(), multipart("a.jpg", "x"), http::status::not_found},
      {"/upload?form=" + f + "&comp=upl", "", multipart("a.jpg", "x"), http::status::forbidden},
      {"/upload/" + ws->session() + "/" + f + "/upl", other->session(), multipart("a.jpg", "x"),
       http::status::forbidden},
      {"/upload?form=" + f + "&comp=upl", ws->session(), "no multipart here", http::status::bad_request},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + " / " + std::to_string(c.body.size()) + " bytes");
    Response r;
    ASSERT_NO_THROW(r = upload(c.target, c.cookie, c.body));
    EXPECT_EQ(r.result(), c.expected) << r.body();
  }
  EXPECT_TRUE(logged("upload refused"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(uploadsCompleted, before);
  // Nothing refused was kept.
  auto dir = ui::Sessions().find(ws->session())->filesDir() / "upload";
  EXPECT_TRUE(!fs::exists(dir) || fs::is_empty(dir));
}

TEST_F(WebServer, AnUploadAnnouncingALengthPastInt64IsRefusedBeforeItsBody) {
  auto ws = openSession();
  auto f = ui::Sessions().find(ws->session())->forms().at(0)->id();
  // Written by hand: a client library would announce the length of the body it really has.
  for (const char* length : {"9223372036854775808", "18446744073709551615"}) {
    SCOPED_TRACE(length);
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_));
    stream.expires_after(std::chrono::seconds(20));
    const std::string head = "POST /upload?form=" + f + "&comp=upl HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Cookie: " + std::string(web::kSessionCookieName) + "=" + ws->session() +
                             "\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n"
                             "Content-Length: " + length + "\r\n\r\n--XyZ\r\n";
    net::write(stream, net::buffer(head));
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    beast::error_code ec;
    http::read(stream, buffer, parser, ec);
    ASSERT_TRUE(parser.is_header_done()) << ec.message();
    EXPECT_EQ(parser.get().result(), http::status::payload_too_large);
  }
}

// The session's worker is still sending through the connection when the server stops and
// is destroyed: the sends go nowhere, nothing outlives the server, and the session keeps
// what the event did for the browser's next visit.
TEST_F(WebServer, StoppingTheServerWhileAnEventIsStillSendingEndsCleanly) {
  auto ws = openSession();
  const std::string id = ws->session();
  auto f = ui::Sessions().find(id)->forms().at(0)->id();
  slow.reset();
  ws->send(R"({"t":"ev","seq":1,"form":")" + f + R"(","comp":"btnSlow","ev":"click","args":{}})");
  ASSERT_TRUE(waitFor([] { return slow.pushes > 20; }));
  server_->stop();
  server_.reset();
  // The browser is told at once: its socket ends (it shows the lost connection and tries
  // again), rather than waiting on a silent line.
  while (ws->read(std::chrono::seconds(10))) {
  }
  EXPECT_NE(ws->lastError(), beast::error::timeout);
  slow.letGo = true;
  ASSERT_TRUE(waitFor([] { return slow.finished.load(); }));
  auto s = ui::Sessions().find(id);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->ended());
  EXPECT_FALSE(s->connected());

  // The next server finds the session, and its message box is still there to be seen.
  startServer();
  Ws again(port_, id);
  EXPECT_EQ(again.session(), id);
  again.send(R"({"t":"hello"})");
  auto state = again.readUntil("\"state\"");
  ASSERT_TRUE(state);
  EXPECT_NE(state->find("Done slowly"), std::string::npos);
}

// The tab closes while its event runs and sends: the event finishes, the session waits for
// the tab to come back and shows it what the event did.
TEST_F(WebServer, ATabClosingWhileItsEventRunsFindsTheResultWhenItComesBack) {
  auto ws = openSession();
  const std::string id = ws->session();
  auto f = ui::Sessions().find(id)->forms().at(0)->id();
  slow.reset();
  ws->send(R"({"t":"ev","seq":1,"form":")" + f + R"(","comp":"btnSlow","ev":"click","args":{}})");
  ASSERT_TRUE(waitFor([] { return slow.pushes > 20; }));
  ws.reset();  // the tab goes without a word
  auto s = ui::Sessions().find(id);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(waitFor([&] { return !s->connected(); }));
  slow.letGo = true;
  ASSERT_TRUE(waitFor([] { return slow.finished.load(); }));
  EXPECT_FALSE(s->ended());

  Ws again(port_, id);
  again.send(R"({"t":"hello"})");
  auto state = again.readUntil("\"state\"");
  ASSERT_TRUE(state);
  EXPECT_NE(state->find("Done slowly"), std::string::npos);
}

class WebServerShortIdle : public WebServer {
  void configure(web::ServerOptions& o) override {
    o.idleTimeout = std::chrono::seconds(1);
    o.anonymousIdleTimeout = std::chrono::seconds(1);
    o.sweepEvery = std::chrono::milliseconds(100);
  }
};

TEST_F(WebServerShortIdle, ADisconnectedSessionEndsAfterTheIdleTimeout) {
  std::string id;
  auto connected = openSession();
  {
    auto ws = openSession();
    id = ws->session();
    ws->close();
  }
  EXPECT_TRUE(waitFor([&] {
    auto s = ui::Sessions().find(id);
    return !s || s->ended();
  }));
  // The connected one stays.
  auto live = ui::Sessions().find(connected->session());
  ASSERT_NE(live, nullptr);
  EXPECT_FALSE(live->ended());
}

}  // namespace

// ---- many servers --------------------------------------------------------------------------

namespace {

// Test programs start together and each asks for a free port at the same moment; every
// one of them gets its own and serves on it.
TEST(WebServerStart, ManyServersAskingForAFreePortAtOnceAllStart) {
  constexpr int kServers = 24;
  auto dir = fs::temp_directory_path() / ("kestrum-many-" + web::newSessionId());
  fs::create_directories(dir / "client");
  std::ofstream(dir / "client" / "index.html") << "<!doctype html><title>x</title>";
  web::ServerOptions o;
  o.port = 0;
  o.bindAddress = "127.0.0.1";
  o.clientDir = dir / "client";
  o.filesRoot = dir / "files";
  o.ioThreads = 1;
  o.log = [](const std::string&) {};

  std::vector<std::unique_ptr<web::Server>> servers(kServers);
  std::vector<std::string> failures(kServers);
  std::atomic<int> ready{0};
  std::vector<std::thread> starters;
  for (int i = 0; i < kServers; ++i)
    starters.emplace_back([&, i] {
      servers[i] = std::make_unique<web::Server>(o);
      ++ready;
      while (ready < kServers) std::this_thread::yield();
      try {
        servers[i]->start();
      } catch (const std::exception& e) {
        failures[i] = e.what();
      }
    });
  for (auto& t : starters) t.join();

  std::set<std::uint16_t> ports;
  for (int i = 0; i < kServers; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(failures[i], "");
    if (!failures[i].empty()) continue;
    ports.insert(servers[i]->port());
    EXPECT_EQ(get(servers[i]->port(), "/").result(), http::status::ok);
  }
  EXPECT_EQ(ports.size(), static_cast<std::size_t>(kServers));
  for (auto& s : servers) s->stop();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// A session nobody logged in to ends soon after its browser goes; one with a user waits
// the whole idle time.
class WebServerAnonymousIdle : public WebServer {
  void configure(web::ServerOptions& o) override {
    o.idleTimeout = std::chrono::seconds(60);
    o.anonymousIdleTimeout = std::chrono::seconds(1);
    o.sweepEvery = std::chrono::milliseconds(100);
  }
};

TEST_F(WebServerAnonymousIdle, OnlySessionsWithoutAUserEndSoonAfterTheBrowserGoes) {
  std::string anonymous, user;
  {
    auto a = openSession();
    auto b = openSession();
    anonymous = a->session();
    user = b->session();
    ui::Sessions().find(user)->setLoggedIn(true);
  }
  auto gone = [](const std::string& id) {
    auto s = ui::Sessions().find(id);
    return !s || s->ended();
  };
  EXPECT_TRUE(waitFor([&] { return gone(anonymous); }, std::chrono::seconds(10)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(gone(user));
}

// Silent WebSockets: pinged, and closed when not even the answer comes. A browser answers
// pings by itself (the test client does while it reads).
// The idle time: 600 ms on a quiet machine, as many times more as this one needs to answer a
// ping in time.
const std::chrono::milliseconds kWsIdle = testlimits::Patient(std::chrono::milliseconds(600));

class WebServerPing : public WebServer {
  void configure(web::ServerOptions& o) override { o.wsIdleTimeout = kWsIdle; }
};

TEST_F(WebServerPing, ASocketThatDoesNotAnswerThePingIsClosed) {
  auto silent = openSession();
  auto answering = openSession();
  auto session = ui::Sessions().find(answering->session());
  // The answering one waits with a read pending (and so answers pings) for three idle
  // times, then the server has something to say to it; the silent one reads nothing.
  auto said = answering->readAfterQuiet(3 * kWsIdle, [&] {
    session->post([] {
      ui::Session::current()->pushNow([](ui::Writer& w) {
        w.prop("op", "progress");
        w.prop("text", "still here");
      });
    });
  });
  ASSERT_TRUE(said) << answering->lastError().message();
  EXPECT_NE(said->find("still here"), std::string::npos);
  EXPECT_TRUE(session->connected());
  EXPECT_TRUE(waitFor([&] { return logged("closed: no answer within " + std::to_string(kWsIdle.count()) + " ms"); }));
  EXPECT_FALSE(silent->read(std::chrono::seconds(2)));
  EXPECT_FALSE(ui::Sessions().find(silent->session())->connected());
}

// A client that never reads its replies is cut off at the cap (and what it held goes),
// while another client is served all along.
class WebServerSmallOutbox : public WebServer {
  void configure(web::ServerOptions& o) override { o.maxUnsentBytes = 256u << 10; }
};

TEST_F(WebServerSmallOutbox, AClientThatNeverReadsIsCutOffAndOthersAreServed) {
  auto greedy = openSession();
  auto other = openSession();
  const auto gf = ui::Sessions().find(greedy->session())->forms().at(0)->id();
  const auto of = ui::Sessions().find(other->session())->forms().at(0)->id();
  const std::string bigClick = R"({"t":"ev","seq":1,"form":")" + gf + R"(","comp":"btnBig","ev":"click","args":{}})";
  // Each click answers about 100 KiB; the greedy client sends 400 and reads none. The
  // writes stop failing once the server closed the socket.
  for (int i = 0; i < 400; ++i) {
    try {
      greedy->send(bigClick);
    } catch (const std::exception&) {
      break;
    }
  }
  other->send(R"({"t":"ev","seq":5,"form":")" + of + R"(","comp":"btnHello","ev":"click","args":{}})");
  auto reply = other->readUntil("\"seq\":5");
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->find("Hello from the server"), std::string::npos);
  EXPECT_TRUE(waitFor([&] { return logged("does not read its replies"); }, std::chrono::seconds(20)));
  EXPECT_TRUE(waitFor([&] { return !ui::Sessions().find(greedy->session())->connected(); }));
}

// The process out of handles: accept() fails. The server says so once, pauses between
// tries instead of spinning, still answers a waiting connection with a refusal (it keeps a
// spare handle for that), and serves again once handles are free.
TEST_F(WebServer, AcceptFailingForWantOfHandlesIsLoggedOnceAndWaitingClientsAreTold) {
  auto countFailures = [&] {
    std::lock_guard lock(logMutex_);
    return std::count_if(log_.begin(), log_.end(), [](const std::string& l) { return l.find("accept failed") != std::string::npos; });
  };
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  struct Restore {
    rlimit r;
    ~Restore() { ::setrlimit(RLIMIT_NOFILE, &r); }
  } restore{before};
  // Room for exactly two more handles: two connections are taken, the rest find none.
  auto freeHandles = [] {
    std::vector<int> probes;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) probes.push_back(fd);
    for (int fd : probes) ::close(fd);
    return static_cast<long>(probes.size());
  };
  rlimit tight = before;
  long opened = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) (void)e, ++opened;
  tight.rlim_cur = static_cast<rlim_t>(opened + 2);
  for (int tries = 0; tries < 10; ++tries) {
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const long room = freeHandles();
    if (room == 2) break;
    tight.rlim_cur = static_cast<rlim_t>(static_cast<long>(tight.rlim_cur) + 2 - room);
  }
  ASSERT_EQ(freeHandles(), 2);
  const pid_t child = ::fork();
  if (child == 0) {
    // Plain sockets (nothing of the parent's threads is used here): connect six, and tell
    // for each whether it was refused in words.
    ::setrlimit(RLIMIT_NOFILE, &before);
    std::string result;
    std::vector<int> socks;
    for (int i = 0; i < 6; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port_);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      socks.push_back(fd);
      timeval tv{2, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      char buf[512];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      result += n > 0 && std::string(buf, n).find(" 503 ") != std::string::npos ? 'R' : '-';
    }
    (void)!::write(pipeFds[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  char buf[16] = {};
  const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto failures = countFailures();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);

  const std::string seen(buf, n > 0 ? n : 0);
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_NE(seen.find('R'), std::string::npos) << seen;  // refused in words, not left hanging
  EXPECT_EQ(failures, 1);                                 // one line for the whole episode
  // Handles free again: served as before, and the end of the episode is said.
  EXPECT_TRUE(waitFor([&] {
    try {
      return get(port_, "/").result() == http::status::ok;
    } catch (const std::exception&) {
      return false;
    }
  }));
  EXPECT_TRUE(waitFor([&] { return logged("accepting again"); }));
}

// A request whose header alone passes 16 KiB is answered 431, not dropped without a word;
// one a little under is served.
TEST_F(WebServer, AHeaderOver16KiBIsAnswered431) {
  EXPECT_EQ(get(port_, "/", {}, {{"X-Filler", std::string(15000, 'x')}}).result(), http::status::ok);
  auto r = get(port_, "/", {}, {{"X-Filler", std::string(17000, 'x')}});
  EXPECT_EQ(r.result(), http::status::request_header_fields_too_large);
  EXPECT_TRUE(logged("header over 16 KiB"));
  EXPECT_EQ(get(port_, "/").result(), http::status::ok);
}

// Open connections and sessions are capped per client address: one over is told why (in
// both languages) instead of served, and one that goes makes room again.
class WebServerCaps : public WebServer {
  void configure(web::ServerOptions& o) override {
    o.maxSocketsPerAddress = 3;
    o.maxSessionsPerAddress = 2;
    ui::Sessions().endAll();  // sessions of earlier tests would count (all come from 127.0.0.1)
  }
};

TEST_F(WebServerCaps, AConnectionOverTheCapIsRefusedAndOneThatGoesMakesRoom) {
  net::io_context ioc;
  std::vector<std::unique_ptr<tcp::socket>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<tcp::socket>(ioc));
    held.back()->connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_));
  }
  // Refused once the server took the three in.
  Response refused;
  EXPECT_TRUE(waitFor([&] {
    try {
      refused = get(port_, "/");
    } catch (const std::exception&) {
      return false;
    }
    return refused.result() == http::status::service_unavailable;
  }));
  EXPECT_EQ(refused.result(), http::status::service_unavailable);
  EXPECT_NE(refused.body().find("Too many connections"), std::string::npos);
  EXPECT_NE(refused.body().find("اتصالات كثيرة"), std::string::npos);
  EXPECT_TRUE(logged("too many open connections"));
  held.pop_back();
  // Served once the server saw that one go.
  EXPECT_TRUE(waitFor([&] {
    try {
      return get(port_, "/").result() == http::status::ok;
    } catch (const std::exception&) {
      return false;
    }
  }));
}

TEST_F(WebServerCaps, ASessionOverTheCapIsRefusedUnlessOneWasLeftBehind) {
  auto a = openSession();
  auto b = openSession();
  ui::Sessions().find(a->session())->setLoggedIn(true);
  // Both are in use: the third browser is told to try again later.
  {
    Ws third(port_);
    EXPECT_TRUE(third.setCookie().empty());
    auto m = third.read();
    ASSERT_TRUE(m);
    EXPECT_NE(m->find("Too many sessions"), std::string::npos);
    EXPECT_NE(m->find("الجلسات"), std::string::npos);
    EXPECT_FALSE(third.read());
    EXPECT_EQ(third.closeReason().code, websocket::close_code::try_again_later);
  }
  EXPECT_TRUE(logged("too many sessions"));
  // b's browser goes without anyone having logged in: its session makes room.
  const std::string left = b->session();
  b->close();
  b.reset();
  ASSERT_TRUE(waitFor([&] { return !ui::Sessions().find(left)->connected(); }));
  auto fourth = openSession();
  EXPECT_NE(fourth->session(), left);
  EXPECT_EQ(ui::Sessions().find(left), nullptr);
  EXPECT_NE(ui::Sessions().find(a->session()), nullptr);
}

}  // namespace

// ---- HTTPS ---------------------------------------------------------------------------------

namespace {

TEST(WebServerTls, ServesOverTlsWithTheCertificateFiles) {
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl command";
  auto dir = fs::temp_directory_path() / ("kestrum-tls-" + web::newSessionId());
  fs::create_directories(dir / "client");
  std::ofstream(dir / "client" / "index.html") << "<!doctype html><title>x</title>secure";
  const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -keyout " +
                          (dir / "key.pem").string() + " -out " + (dir / "cert.pem").string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  fs::copy_file(dir / "cert.pem", dir / "root.pem");

  web::ServerOptions o;
  o.port = 0;
  o.bindAddress = "127.0.0.1";
  o.clientDir = dir / "client";
  o.filesRoot = dir / "files";
  o.https = true;
  o.certDir = dir;
  web::Server server(o);
  server.start();

  net::io_context ioc;
  net::ssl::context ctx(net::ssl::context::tls_client);
  ctx.set_verify_mode(net::ssl::verify_none);
  beast::ssl_stream<beast::tcp_stream> s(ioc, ctx);
  beast::get_lowest_layer(s).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), server.port()));
  s.handshake(net::ssl::stream_base::client);
  http::request<http::string_body> req{http::verb::get, "/", 11};
  req.set(http::field::host, "localhost");
  http::write(s, req);
  beast::flat_buffer b;
  Response res;
  http::read(s, b, res);
  EXPECT_EQ(res.result(), http::status::ok);
  EXPECT_NE(res.body().find("secure"), std::string::npos);
  server.stop();

  // Without its key the server refuses to start rather than serve something else.
  fs::remove(dir / "key.pem");
  web::Server broken(o);
  EXPECT_THROW(broken.start(), std::runtime_error);
  fs::remove_all(dir);
}

}  // namespace
