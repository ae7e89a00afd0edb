#pragma once
// The server program seen from outside, as browsers see it: the program runs as a child
// process in a folder of its own (a fresh installation), and each Browser is one tab
// speaking the JSON protocol over its own WebSocket. Used by the program's tests and the
// load benchmarks; the program file is KESTRUM_PROGRAM_FILE (set by the build).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/web/TestClient.h"
#include "support/Patience.h"


namespace programtest {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The program (build/kestrum) copied into a fresh folder and started there on a free port.
class Program {
 public:
  // ini: extra lines for Kestrum.ini (the port section is written here). handles: a limit
  // on the program's open handles (soft and hard), 0 for the inherited one.
  explicit Program(const std::string& ini = {}, long handles = 0) {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("kestrum-program-" + std::to_string(rd()));
    fs::create_directories(dir_ / "files");
    const char* given = std::getenv("KESTRUM_PROGRAM");
    const fs::path program = given && *given ? fs::path(given) : fs::path(KESTRUM_PROGRAM_FILE);
    if (!fs::exists(program)) throw std::runtime_error("no server program at " + program.string());
    // Named like the installed program, so that its own settings file is Kestrum.ini.
    fs::copy_file(program, dir_ / "Kestrum");
    std::ofstream(dir_ / "Kestrum.ini") << "[Port]\nHTTP=" << freePort() << "\n" << ini;
    log_ = dir_ / "console.txt";
    const std::string exe = (dir_ / "Kestrum").string();
    const std::string out = log_.string();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("the server program did not start");
    if (pid_ == 0) {
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      if (handles > 0) {
        rlimit r{static_cast<rlim_t>(handles), static_cast<rlim_t>(handles)};
        ::setrlimit(RLIMIT_NOFILE, &r);
      }
      // Nothing of this process's open handles goes with it.
      for (int h = 3; h < 4096; ++h) ::close(h);
      char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
      ::execv(exe.c_str(), argv);
      ::_exit(127);
    }
    const auto until = Clock::now() + testlimits::Patient(std::chrono::seconds(60));
    while (port_ == 0 && Clock::now() < until) {
      std::ifstream in(log_);
      std::string line;
      while (std::getline(in, line))
        if (auto p = line.find("listening on port "); p != std::string::npos)
          port_ = static_cast<std::uint16_t>(std::stoi(line.substr(p + 18)));
      if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (port_ == 0) throw std::runtime_error("the server program did not say its port: " + console());
  }
  ~Program() {
    if (pid_ > 0) terminate();
    // KESTRUM_PROGRAM_KEEP keeps the folder (the program's console and logs) to look into.
    if (std::getenv("KESTRUM_PROGRAM_KEEP")) return;
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  std::uint16_t port() const { return port_; }
  const fs::path& folder() const { return dir_; }
  // SIGTERM, and the program's exit status.
  int terminate() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  // What the program wrote to its console (and server log lines).
  std::string console() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A port nothing listens on now (the program's setting takes no 0).
  static std::uint16_t freePort() {
    webtest::net::io_context ioc;
    webtest::tcp::acceptor a(ioc, webtest::tcp::endpoint(webtest::net::ip::make_address("127.0.0.1"), 0));
    return a.local_endpoint().port();
  }
  // Resident memory of the program, KiB.
  long rssKiB() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
  }
  // Open file handles of the program.
  long handles() const {
    std::error_code ec;
    long n = 0;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
      ++n;
    return n;
  }

 private:
  fs::path dir_, log_;
  pid_t pid_ = 0;
  std::uint16_t port_ = 0;
};

// One browser tab.
class Browser {
 public:
  explicit Browser(std::uint16_t port, const std::string& cookie = {}) : ws_(port, cookie) {}

  // "hello": the state with the main form.
  void hello() {
    ws_.send(R"({"t":"hello","w":1280,"h":800})");
    auto state = ws_.readUntil("\"state\"", std::chrono::seconds(60));
    if (!state) throw std::runtime_error("no state after hello");
    note(*state);
    mainForm_ = formId("MainForm");
  }

  // Sends one event and waits for its reply; answers the reply's text.
  std::string event(const std::string& form, const std::string& comp, const std::string& ev,
                    const json& args = json::object()) {
    const int seq = ++seq_;
    json msg = {{"t", "ev"}, {"seq", seq}, {"form", form}, {"comp", comp}, {"ev", ev}, {"args", args}};
    ws_.send(msg.dump());
    const std::string needle = "\"seq\":" + std::to_string(seq) + ",";
    for (;;) {
      auto m = ws_.read(std::chrono::seconds(120));
      if (!m) throw std::runtime_error("no reply to " + ev + " of " + comp);
      note(*m);
      if (m->find("\"reply\"") != std::string::npos && m->find(needle) != std::string::npos) return *m;
    }
  }
  std::string click(const std::string& form, const std::string& comp) { return event(form, comp, "click"); }
  void type(const std::string& form, const std::string& comp, const std::string& text) {
    event(form, comp, "change", {{"value", text}});
    event(form, comp, "exit", {{"value", text}});
  }
  // Reads until a message holding needle came (true) or the time (made this machine's) is up.
  bool waitFor(const std::string& needle, std::chrono::seconds limit = std::chrono::seconds(120)) {
    for (const auto& m : seen_)
      if (m.find(needle) != std::string::npos) return true;
    const auto until = Clock::now() + testlimits::Patient(limit);
    while (Clock::now() < until) {
      auto m = ws_.readWithin(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
      if (!m) return false;
      note(*m);
      if (m->find(needle) != std::string::npos) return true;
    }
    return false;
  }

  // Opens the login dialog and types the name and the password.
  void openLogin(const std::string& user, const std::string& password) {
    click(mainForm_, "btnLogin");
    login_ = formId("SecLogin");
    type(login_, "XUserName", user);
    type(login_, "XPassword", password);
  }
  // Presses OK; the login's outcome may come with the reply or after it.
  std::string pressOk() { return click(login_, "btnOk"); }
  bool loggedIn(std::chrono::seconds limit = std::chrono::seconds(120)) {
    return waitFor("Employee logged in", limit);
  }
  // The last messages this tab received (to see why something did not come).
  std::string lastSeen() const {
    std::string out;
    for (const auto& m : seen_) out += m.substr(0, 400) + "\n";
    return out;
  }
  // A new database's administrator chooses the password (typed twice).
  void choosePassword(const std::string& user, const std::string& password) {
    openLogin(user, password);
    pressOk();
    if (!waitFor("has no password yet")) throw std::runtime_error("no first password asked");
    type(login_, "XConfirm", password);
    pressOk();
    if (!loggedIn()) throw std::runtime_error("the first login failed");
  }

  const std::string& mainForm() const { return mainForm_; }
  const std::string& session() const { return ws_.session(); }

 private:
  // Remembers form ids by name, and (a little of) what was said.
  void note(const std::string& text) {
    seen_.push_back(text);
    if (seen_.size() > 32) seen_.pop_front();
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.contains("ops")) return;
    for (const auto& op : j["ops"])
      if (op.value("op", "") == "form.open" && op.contains("form"))
        forms_[op["form"].value("name", "")] = op["form"].value("id", "");
  }
  std::string formId(const std::string& name) {
    auto it = forms_.find(name);
    if (it == forms_.end()) throw std::runtime_error("form " + name + " was not opened");
    return it->second;
  }

  webtest::Ws ws_;
  int seq_ = 0;
  std::map<std::string, std::string> forms_;
  std::deque<std::string> seen_;
  std::string mainForm_, login_;
};

// p-th percentile (0..100) of durations in milliseconds.
inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

inline double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace programtest
