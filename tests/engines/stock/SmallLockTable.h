#pragma once
// A PostgreSQL server of a test's own with a small lock table, for long tasks that must hold
// no more locks at once than such a server has room for.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace stocktest {

// A server of its own, stopped and removed at the end: its lock table holds
// max_locks_per_transaction x (connections + the server's own processes) locks, by default
// 10 x 20, a few hundred, against the thousands of a default server.
class SmallLockTable {
 public:
  explicit SmallLockTable(int locks = 10, int connections = 20) {
    const char* source = std::getenv("KESTRUM_SOURCE_DIR");
    if (!source) return;
    source_ = source;
    const std::string cmd = "KESTRUM_PG_MAX_LOCKS=" + std::to_string(locks) +
                            " KESTRUM_PG_MAX_CONNECTIONS=" + std::to_string(connections) + " " + source_ +
                            "/scripts/pg-start";
    FILE* out = popen(cmd.c_str(), "r");
    if (!out) return;
    char buf[512];
    while (std::fgets(buf, sizeof buf, out)) {
      const std::string line(buf);
      auto value = [&](const std::string& name) {
        const auto at = line.find(name + "='");
        if (at == std::string::npos) return std::string();
        const auto from = at + name.size() + 2;
        return line.substr(from, line.rfind('\'') - from);
      };
      if (const std::string v = value("KESTRUM_PG_DSN"); !v.empty()) dsn_ = v;
      if (const std::string v = value("KESTRUM_PG_DIR"); !v.empty()) dir_ = v;
    }
    pclose(out);
  }
  ~SmallLockTable() {
    if (!dir_.empty()) std::system((source_ + "/scripts/pg-stop '" + dir_ + "' >/dev/null 2>&1").c_str());
  }
  SmallLockTable(const SmallLockTable&) = delete;
  SmallLockTable& operator=(const SmallLockTable&) = delete;
  const std::string& dsn() const { return dsn_; }

 private:
  std::string source_, dsn_, dir_;
};

// The test databases are made on the server KESTRUM_PG_DSN names: this one, for a while.
class DsnFor {
 public:
  explicit DsnFor(const std::string& dsn) : before_(std::getenv("KESTRUM_PG_DSN")) {
    setenv("KESTRUM_PG_DSN", dsn.c_str(), 1);
  }
  ~DsnFor() { setenv("KESTRUM_PG_DSN", before_.c_str(), 1); }
  DsnFor(const DsnFor&) = delete;
  DsnFor& operator=(const DsnFor&) = delete;

 private:
  std::string before_;
};

}  // namespace stocktest
