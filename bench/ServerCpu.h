#pragma once
// The CPU time the database server spends for a connection, read from the process behind
// it: on a shared machine a wall-clock time swings with the load, the server's own CPU
// time far less, so it tells where a change saved.
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/db/Connection.h"

namespace benchcpu {

// The server process behind the connection; 0 on SQLite.
inline long long ServerPid(db::Connection& c) {
  return c.kind() == db::Kind::Postgres ? c.query("SELECT pg_backend_pid()").scalar().AsInteger() : 0;
}

// CPU seconds (user and system) that process has used; 0 on SQLite, or when its process
// cannot be read (a server on another machine).
inline double ServerCpu(long long pid) {
  if (pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  // After the command's closing parenthesis: fields 3 onwards; utime and stime are 14 and 15.
  std::istringstream fields(line.substr(close + 2));
  std::string f;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i)
    if (i >= 14) ticks += std::stod(f);
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace benchcpu
