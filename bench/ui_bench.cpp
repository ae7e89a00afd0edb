// The browser connection's figures, measured against the demo server program (the real web
// server and session layer) over loopback:
//   - round trip of one field change over the WebSocket (target: median <= 1 ms);
//   - server memory per idle session with 1,000 sessions open (target: <= 1 MiB each);
//   - time from process start to accepting connections (target: <= 200 ms).
// And in process, without the network: the server time an event spends building its reply
// on a form of 100 controls of which a few changed (the property diff of every control, the
// reply's JSON and its text).
#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/ui/Form.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

extern char** environ;

namespace {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// The demo server sits in the build folder, one level above bench/.
std::filesystem::path demoServer() {
  auto self = std::filesystem::read_symlink("/proc/self/exe");
  return self.parent_path().parent_path() / "kestrum_demo_server";
}

// Binding to port 0 makes the kernel choose an unused port. The acceptor closes on return, which
// releases the port for the server that is then told to listen on it.
std::uint16_t freePort() {
  net::io_context ioc;
  tcp::acceptor a(ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  return a.local_endpoint().port();
}

// The demo server as a child process on a given port.
class Child {
 public:
  explicit Child(std::uint16_t port) : port_(port) {
    const std::string bin = demoServer().string();
    const std::string p = std::to_string(port);
    const std::string client = std::filesystem::temp_directory_path().string();
    // The argument array points into the three strings above, so they have to stay alive until
    // posix_spawn returns.
    std::vector<char*> argv = {const_cast<char*>(bin.c_str()), const_cast<char*>("--client"),
                               const_cast<char*>(client.c_str()), const_cast<char*>("--port"),
                               const_cast<char*>(p.c_str()), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // Taken before the spawn, so the start figure includes creating the process and loading the
    // program.
    started_ = Clock::now();
    // posix_spawn reports failure by its return value; 0 then stands for "no child", which ok()
    // and the destructor test.
    if (posix_spawn(&pid_, bin.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&fa);
  }
  // Waiting after SIGTERM reaps the child, so a benchmark that starts a server per iteration does
  // not run the next one beside it. A pid of 0 must not reach kill, where it means the caller's
  // whole process group, the benchmark included.
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int st = 0;
      waitpid(pid_, &st, 0);
    }
  }
  bool ok() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }

  // Polls until a connection is accepted; the time from spawning, or nullopt after 5 s.
  std::optional<Clock::duration> waitListening() const {
    net::io_context ioc;
    const auto until = started_ + std::chrono::seconds(5);
    while (Clock::now() < until) {
      // Each attempt gets a fresh socket, closed at the end of its round. A refused connection is
      // expected until the server listens, so the error goes into ec instead of being thrown.
      tcp::socket s(ioc);
      beast::error_code ec;
      s.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_), ec);
      if (!ec) return Clock::now() - started_;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::nullopt;
  }

  // Resident memory of the child in bytes.
  long rss() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    // "VmRSS:" is six characters, and stol skips the blanks and stops at the unit: "VmRSS: 20480
    // kB" gives 20480 * 1024 = 20971520 bytes. Without such a line the answer is 0.
    while (std::getline(in, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) * 1024;
    return 0;
  }

 private:
  std::uint16_t port_;
  pid_t pid_ = 0;
  Clock::time_point started_;
};

// A blocking WebSocket client: the constructor connects and completes the handshake, so an object
// that exists is ready to send. Network failures are thrown, since no call here takes an error
// code. The io_context must outlive the object.
class Ws {
 public:
  Ws(net::io_context& ioc, std::uint16_t port) : ws_(ioc) {
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    // Without this, Nagle's algorithm could hold a small frame back until earlier data is
    // acknowledged, and the round trip would include that wait.
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true));
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/ws");
  }
  void send(const std::string& s) { ws_.write(net::buffer(s)); }
  std::string read() {
    // The stream appends to the buffer, so without this the previous message would come back in
    // front of the new one.
    buf_.clear();
    ws_.read(buf_);
    return beast::buffers_to_string(buf_.data());
  }
  // Reads until a message containing needle.
  std::string readUntil(const std::string& needle) {
    for (;;) {
      // Messages without the needle are dropped. No time limit applies here: the loop ends on a
      // match or when read() throws.
      std::string m = read();
      if (m.find(needle) != std::string::npos) return m;
    }
  }

 private:
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buf_;
};

// The offset of 6 steps over the key and the opening quote and stops on the f, which belongs to
// the answer: "id":"f12" gives f12. A state without such an id gives "f1".
std::string formIdOf(const std::string& state) {
  auto p = state.find("\"id\":\"f");
  if (p == std::string::npos) return "f1";
  auto s = p + 6;
  return state.substr(s, state.find('"', s) - s);
}

// A process may raise its soft limit up to the hard one without privileges. Children inherit it,
// so calling this before the spawn raises the server's limit along with the benchmark's own.
void raiseFileLimit() {
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

void BM_FieldChangeRoundTrip(benchmark::State& state) {
  if (!std::filesystem::exists(demoServer())) return state.SkipWithError("kestrum_demo_server is not built");
  const auto port = freePort();
  Child server(port);
  if (!server.ok() || !server.waitListening()) return state.SkipWithError("demo server did not start");
  net::io_context ioc;
  Ws ws(ioc, port);
  ws.send(R"({"t":"hello"})");
  const std::string form = formIdOf(ws.readUntil("\"state\""));
  std::vector<double> micros;
  std::int64_t seq = 0;
  for (auto _ : state) {
    ++seq;
    const auto t0 = Clock::now();
    // The text carries the sequence number, so no two events send the same value and each is a
    // real change of the field.
    ws.send(R"({"t":"ev","seq":)" + std::to_string(seq) + R"(,"form":")" + form +
            R"(","comp":"edName","ev":"change","args":{"value":"Item )" + std::to_string(seq) + R"("}})");
    // The comma closes the number: without it, a search for 1 would also match 10.
    ws.readUntil("\"seq\":" + std::to_string(seq) + ",");
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["median_us"] = micros[micros.size() / 2];
    // With 2,000 sorted samples the median is at index 1000 and the 99th percentile at index 1980;
    // the min keeps the index inside the vector.
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  }
}
BENCHMARK(BM_FieldChangeRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_IdleSessions(benchmark::State& state) {
  if (!std::filesystem::exists(demoServer())) return state.SkipWithError("kestrum_demo_server is not built");
  raiseFileLimit();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const auto port = freePort();
    Child server(port);
    if (!server.ok() || !server.waitListening()) return state.SkipWithError("demo server did not start");
    net::io_context ioc;
    // A first session warms the server up (threads, pools), so the growth counts sessions.
    auto warm = std::make_unique<Ws>(ioc, port);
    warm->send(R"({"t":"hello"})");
    warm->readUntil("\"state\"");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long before = server.rss();
    std::vector<std::unique_ptr<Ws>> open;
    open.reserve(static_cast<std::size_t>(n));
    try {
      for (int i = 0; i < n; ++i) {
        open.push_back(std::make_unique<Ws>(ioc, port));
        open.back()->send(R"({"t":"hello"})");
        open.back()->readUntil("\"state\"");  // the session exists and its first form is open
      }
    } catch (const std::exception& e) {
      return state.SkipWithError(("could not open the sessions: " + std::string(e.what())).c_str());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long after = server.rss();
    state.counters["sessions"] = n;
    state.counters["rss_before_MiB"] = before / 1048576.0;
    state.counters["rss_after_MiB"] = after / 1048576.0;
    // The target of 1 MiB per session reads as 1024 here. Growth from 20 MiB to 520 MiB over 1,000
    // sessions gives 512.
    state.counters["KiB_per_session"] = (after - before) / 1024.0 / n;
  }
}
BENCHMARK(BM_IdleSessions)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StartToAccepting(benchmark::State& state) {
  if (!std::filesystem::exists(demoServer())) return state.SkipWithError("kestrum_demo_server is not built");
  std::vector<double> ms;
  for (auto _ : state) {
    const auto port = freePort();
    Child server(port);
    auto t = server.ok() ? server.waitListening() : std::nullopt;
    if (!t) return state.SkipWithError("demo server did not start");
    const double v = std::chrono::duration<double, std::milli>(*t).count();
    ms.push_back(v);
    // The library takes seconds. Reporting the time by hand leaves out choosing the port and,
    // above all, stopping the server at the end of the iteration.
    state.SetIterationTime(v / 1000.0);
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) state.counters["median_ms"] = ms[ms.size() / 2];
}
BENCHMARK(BM_StartToAccepting)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// A form the size of a document screen: 40 labels, 30 edits, 20 buttons, 10 panels.
class TSyncForm : public ui::Form {
 public:
  TSyncForm() {
    setName("SyncForm");
    for (int i = 0; i < 10; ++i) {
      auto& p = add<ui::Panel>("pnl" + std::to_string(i));
      p.Alignment = ui::Align::Top;
      p.Height = 40;
    }
    for (int i = 0; i < 40; ++i) {
      auto& l = add<ui::Label>("lbl" + std::to_string(i));
      l.setCaption("التسمية " + std::to_string(i), "Label " + std::to_string(i));
      labels.push_back(&l);
    }
    for (int i = 0; i < 30; ++i) {
      auto& e = add<ui::Edit>("ed" + std::to_string(i));
      e.Text = std::to_string(i * 100) + ".00";
      e.MaxLength = 20;
    }
    for (int i = 0; i < 20; ++i) add<ui::Button>("btn" + std::to_string(i)).setCaption("زر", "Button");
  }
  std::vector<ui::Label*> labels;
};

// One event that sets the captions of `range(0)` labels, reply sent, each iteration.
void BM_ReplyOfAnEvent(benchmark::State& state) {
  const int changed = static_cast<int>(state.range(0));
  auto session = std::make_shared<ui::Session>("bench-sync", ui::ClientInfo{"127.0.0.1", "bench", true});
  std::size_t bytes = 0;
  // The sink counts the reply's bytes and discards the text, so no sending cost enters the figure.
  session->setSink([&](std::string m) { bytes += m.size(); });
  TSyncForm* f = nullptr;
  session->runEvent([&] {
    f = &ui::FormInstance<TSyncForm>();
    f->Show();
  });
  // Whatever opening the form sent is dropped from the count, so the average below covers the
  // measured events alone.
  bytes = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    ++n;
    session->runEvent([&] {
      // The number rises with each iteration, so a caption never repeats the one before it and the
      // diff finds a real change. The index is unchecked: changed must not exceed the form's 40
      // labels.
      for (int i = 0; i < changed; ++i) f->labels[static_cast<std::size_t>(i)]->Caption = std::to_string(n);
    });
  }
  state.counters["controls"] = static_cast<double>(f->components().size());
  state.counters["reply_bytes"] = n > 0 ? static_cast<double>(bytes) / static_cast<double>(n) : 0.0;
}
// With 0 the event changes no caption, which gives the base cost of an event on this form; the run
// with 3 adds the cost of a few changed labels.
BENCHMARK(BM_ReplyOfAnEvent)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
