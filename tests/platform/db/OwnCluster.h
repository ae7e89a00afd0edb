#pragma once
// A PostgreSQL cluster of one test's own (scripts/pg-start), which the test pauses (every
// process of it stopped where it stands, as on a hung host), resumes, stops and starts again
// without touching the cluster the other tests share. There only when a PostgreSQL is given to
// the tests (KESTRUM_PG_DSN) and its server programs are installed.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace scratch {

class OwnCluster {
 public:
  OwnCluster() {
    const char* given = std::getenv("KESTRUM_PG_DSN");
    const char* source = std::getenv("KESTRUM_SOURCE_DIR");
    if (!given || !*given || !source || !*source) return;
    source_ = source;
    const std::string out = run(source_ + "/scripts/pg-start 2>/dev/null");
    std::smatch m;
    if (std::regex_search(out, m, std::regex("KESTRUM_PG_DSN='([^']+)'"))) dsn_ = m[1];
    if (std::regex_search(out, m, std::regex("KESTRUM_PG_DIR='([^']+)'"))) dir_ = m[1];
    if (std::regex_search(dsn_, m, std::regex("port=([0-9]+)"))) port_ = m[1];
  }
  ~OwnCluster() {
    resume();
    if (!dir_.empty()) run(source_ + "/scripts/pg-stop '" + dir_ + "'");
  }
  OwnCluster(const OwnCluster&) = delete;
  OwnCluster& operator=(const OwnCluster&) = delete;

  bool available() const { return !dsn_.empty() && !dir_.empty() && !port_.empty(); }
  const std::string& dsn() const { return dsn_; }

  // Every process of the cluster stops where it stands: connections stay open, nothing answers.
  void pause() {
    const std::vector<int> pids = processes();
    for (int pid : pids) ::kill(pid, SIGSTOP);
    paused_.insert(paused_.end(), pids.begin(), pids.end());
  }
  void resume() {
    for (int pid : paused_) ::kill(pid, SIGCONT);
    paused_.clear();
  }
  // As an administrator stops it (fast: sessions ended, units rolled back), and starts it again.
  bool stop() { return control("-m fast -w stop"); }
  bool start() {
    return control("-w -o \"-c listen_addresses=127.0.0.1 -c port=" + port_ + " -c unix_socket_directories=" + dir_ +
                   " -c fsync=off -c max_connections=300\" start");
  }

 private:
  static std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buf[512];
      while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  }

  bool control(const std::string& what) {
    const std::string pgCtl = run("ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1");
    const std::string bin = pgCtl.substr(0, pgCtl.find('\n')) + "/pg_ctl";
    const std::string as = ::geteuid() == 0 ? "runuser -u postgres -- " : "";
    const std::string command =
        as + bin + " -D '" + dir_ + "/data' -l '" + dir_ + "/server.log' " + what + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  // The postmaster and its children.
  std::vector<int> processes() const {
    std::vector<int> out;
    std::ifstream pidFile(dir_ + "/data/postmaster.pid");
    int postmaster = 0;
    if (!(pidFile >> postmaster) || postmaster <= 0) return out;
    out.push_back(postmaster);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream status(entry.path() / "status");
      std::string line;
      while (std::getline(status, line))
        if (line.rfind("PPid:", 0) == 0) {
          if (std::atoi(line.c_str() + 5) == postmaster) out.push_back(std::stoi(name));
          break;
        }
    }
    return out;
  }

  std::string source_, dsn_, dir_, port_;
  std::vector<int> paused_;
};

}  // namespace scratch
