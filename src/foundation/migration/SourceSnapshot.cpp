#include "foundation/migration/SourceSnapshot.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <sstream>
#include <system_error>

namespace migration {
namespace {

namespace fs = std::filesystem;

std::string UniqueTempName(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  std::ostringstream s;
  s << folder << "$$QVN$$Temp$$QVN$$" << std::hex << ::getpid() << "_" << rd() << "_" << counter++ << ".db";
  return s.str();
}

schema::Outcome CannotRead(const std::string& file, const std::string& why) {
  return schema::Outcome::Failure("تعذرت قراءة قاعدة البيانات المصدر.", "The source database cannot be read.")
      .Append(file)
      .Append(why);
}

}  // namespace

SourceSnapshot::SourceSnapshot(std::string folder) : folder_(std::move(folder)) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

SourceSnapshot::~SourceSnapshot() { Remove(); }

void SourceSnapshot::Remove() {
  if (file_.empty()) return;
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file_ + suffix, ec);
  file_.clear();
}

schema::Outcome SourceSnapshot::Take(const std::string& source) {
  Remove();
  std::error_code ec;
  if (!fs::is_regular_file(source, ec))
    return schema::Outcome::Failure("الملف المحدد غير موجود.", "The Specified File doesn't Exist.").Append(source);

  sqlite3* from = nullptr;
  sqlite3* to = nullptr;
  std::string error;
  const std::string target = UniqueTempName(folder_);
  if (sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    error = from ? sqlite3_errmsg(from) : "out of memory";
  } else if (sqlite3_open_v2(target.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
             SQLITE_OK) {
    error = to ? sqlite3_errmsg(to) : "out of memory";
  } else {
    // Reading the schema first tells a file that is not a database from an empty one.
    if (sqlite3_exec(from, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(from);
    } else if (sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main")) {
      const int step = sqlite3_backup_step(b, -1);
      sqlite3_backup_finish(b);
      if (step != SQLITE_DONE) error = sqlite3_errstr(step);
    } else {
      error = sqlite3_errmsg(to);
    }
  }
  sqlite3_close(from);
  sqlite3_close(to);
  file_ = target;  // removed below on failure, later by Remove() on success
  if (!error.empty()) {
    Remove();
    return CannotRead(source, error);
  }
  return schema::Outcome::Success();
}

}  // namespace migration
