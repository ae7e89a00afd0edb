#pragma once
// While it lives, new SQLite test databases are made on tmpfs (/dev/shm) instead of the
// disk. A save measured there has no wait for the disk at its commit: set beside the same
// figure on disk, it shows how much of a save is the commit's fsync and how much the work.
// The databases keep synchronous=FULL; only the medium differs.
#include <cstdlib>
#include <optional>
#include <string>

class TTmpfsDir {
 public:
  explicit TTmpfsDir(bool on) : on_(on) {
    if (!on_) return;
    if (const char* t = std::getenv("TMPDIR")) old_ = t;
    setenv("TMPDIR", "/dev/shm", 1);
  }
  ~TTmpfsDir() {
    if (!on_) return;
    if (old_) setenv("TMPDIR", old_->c_str(), 1);
    else unsetenv("TMPDIR");
  }
  TTmpfsDir(const TTmpfsDir&) = delete;
  TTmpfsDir& operator=(const TTmpfsDir&) = delete;

 private:
  bool on_;
  std::optional<std::string> old_;
};
