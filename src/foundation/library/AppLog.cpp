/*
 * Appends one line to a log file under a process-wide mutex, opening and closing the file on each
 * call.
 */
#include "foundation/library/AppLog.h"

#include "foundation/library/LibraryPaths.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>

namespace {
std::mutex logLock;
}

void AppendLogLine(const std::string& fileName, const std::string& text) {
  // The break is joined to the text first, so a single fwrite carries the entire line.
  std::string line = text;
  line += '\n';
  std::lock_guard guard(logLock);
  std::FILE* f = std::fopen(fileName.c_str(), "ab");
  if (!f) throw std::system_error(errno, std::generic_category(), "cannot open log file " + fileName);
  size_t written = std::fwrite(line.data(), 1, line.size(), f);
  // Taken before fclose, which may overwrite errno.
  int err = errno;
  bool closed = std::fclose(f) == 0;
  if (written != line.size() || !closed)
    throw std::system_error(err ? err : EIO, std::generic_category(), "cannot write log file " + fileName);
}

void WriteAppLog(const std::string& text) { AppendLogLine(LogFileName(), text); }
