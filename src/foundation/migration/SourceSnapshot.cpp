/*
 * Copies an SQLite database into a uniquely named file under Temp and holds a flock on a lock file
 * beside it while the copy is in use. Take makes the lock before the copy, and Remove deletes the
 * files before letting the lock go. RemoveLeftovers relies on that order: it tries the same lock,
 * and passes over a copy whose lock is held.
 */
#include "foundation/migration/SourceSnapshot.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <system_error>

namespace migration {
namespace {

namespace fs = std::filesystem;

// CopyOf accepts only names that begin with this, which keeps other files in the folder from being
// deleted as leftovers.
constexpr const char* kPrefix = "$$QVN$$Temp$$QVN$$";
constexpr const char* kLock = ".lock";
constexpr const char* kSuffixes[] = {"", "-wal", "-shm", "-journal"};

std::string UniqueTempName(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  std::ostringstream s;
  // Everything after std::hex is hexadecimal, so process 255 gives ff. The counter separates
  // copies made within one process.
  s << folder << kPrefix << std::hex << ::getpid() << "_" << rd() << "_" << counter++ << ".db";
  return s.str();
}

// Leaves the lock file alone; callers delete it after these. Missing files are no error, since the
// error code is ignored.
void RemoveCopyFiles(const std::string& file) {
  std::error_code ec;
  for (const char* suffix : kSuffixes) fs::remove(file + suffix, ec);
}

// The copy a file of the folder belongs to (the name of its database file); empty for a
// file that is no copy's.
std::string CopyOf(const fs::path& entry) {
  // Side files reduce to their database's name, so x.db, x.db-wal and x.db.lock count as one copy,
  // and a side file left alone still leads to its copy.
  std::string name = entry.filename().string();
  if (name.rfind(kPrefix, 0) != 0) return {};
  for (const char* suffix : {kLock, "-wal", "-shm", "-journal"}) {
    const std::string s(suffix);
    if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
      name.resize(name.size() - s.size());
      break;
    }
  }
  return (entry.parent_path() / name).string();
}

schema::Outcome CannotRead(const std::string& file, const std::string& why) {
  return schema::Outcome::Failure("تعذرت قراءة قاعدة البيانات المصدر.", "The source database cannot be read.")
      .Append(file)
      .Append(why);
}

}  // namespace

SourceSnapshot::SourceSnapshot(std::string folder) : folder_(std::move(folder)) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  folder_ += "Temp/";
}

SourceSnapshot::~SourceSnapshot() { Remove(); }

void SourceSnapshot::Remove() {
  if (!file_.empty()) {
    RemoveCopyFiles(file_);
    std::error_code ec;
    fs::remove(file_ + kLock, ec);
    file_.clear();
  }
  // Closing the handle releases the lock, so it comes after the files are gone.
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
}

int SourceSnapshot::RemoveLeftovers(const std::string& folder, const LogFn& log) {
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  std::set<std::string> copies;
  for (const std::string& dir : {base, base + "Temp/"}) {
    std::error_code ec;
    // Names are gathered before anything is deleted, so the folder does not change while it is
    // being read. A missing folder sets ec and yields nothing.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      if (std::string copy = CopyOf(it->path()); !copy.empty()) copies.insert(copy);
  }
  int removed = 0;
  for (const std::string& copy : copies) {
    // A copy whose lock file a living copy holds is read by a move now; one without a lock
    // file is an older version's.
    const int fd = ::open((copy + kLock).c_str(), O_RDWR | O_CLOEXEC);
    // flock conflicts between separate opens even within one process, so copies held by this
    // server's own moves are passed over too.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    RemoveCopyFiles(copy);
    std::error_code ec;
    fs::remove(copy + kLock, ec);
    if (fd >= 0) ::close(fd);
    if (log) log("Removed the copy " + copy + " that a move cut off before it ended left");
    ++removed;
  }
  return removed;
}

schema::Outcome SourceSnapshot::Take(const std::string& source) {
  Remove();
  std::error_code ec;
  if (!fs::is_regular_file(source, ec))
    return schema::Outcome::Failure("الملف المحدد غير موجود.", "The Specified File doesn't Exist.").Append(source);

  sqlite3* from = nullptr;
  sqlite3* to = nullptr;
  std::string error;
  fs::create_directories(folder_, ec);
  const std::string target = UniqueTempName(folder_);
  // Held from before the copy exists until it is removed.
  lock_ = ::open((target + kLock).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    error = "the copy's lock file cannot be made in " + folder_;
  } else if (sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite hands back a handle even when opening fails, and it carries the message; a null
    // handle means memory ran out.
    error = from ? sqlite3_errmsg(from) : "out of memory";
  } else if (sqlite3_open_v2(target.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
             SQLITE_OK) {
    error = to ? sqlite3_errmsg(to) : "out of memory";
  } else {
    // Reading the schema first tells a file that is not a database from an empty one.
    if (sqlite3_exec(from, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(from);
    } else if (sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main")) {
      // -1 copies all pages in one step, so only SQLITE_DONE means a whole copy; a busy or locked
      // database ends as a failure.
      const int step = sqlite3_backup_step(b, -1);
      sqlite3_backup_finish(b);
      if (step != SQLITE_DONE) error = sqlite3_errstr(step);
    } else {
      // A backup that cannot start leaves its error on the destination connection.
      error = sqlite3_errmsg(to);
    }
  }
  // Both are closed on every path, failed opens included, and before Remove deletes the files;
  // closing null does nothing.
  sqlite3_close(from);
  sqlite3_close(to);
  if (lock_ >= 0) file_ = target;  // removed below on failure, later by Remove() on success
  if (!error.empty()) {
    Remove();
    return CannotRead(source, error);
  }
  return schema::Outcome::Success();
}

}  // namespace migration
