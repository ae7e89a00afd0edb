#include "frame/data/TaskMarks.h"

#include <mutex>
#include <set>
#include <utility>

namespace {

constexpr int kDatabaseOwn = -1;  // the Options rows of the database, not of a user

std::string markName(const std::string& task) { return "Cut:" + task; }

// The tasks running in this process now, by name (a task may run twice: a count each).
std::mutex runningMutex;
std::multiset<std::string>& running() {
  static std::multiset<std::string> tasks;
  return tasks;
}

void write(db::Connection& c, const std::string& sql, const db::Params& p) {
  const bool callerUnit = c.inUnitOfWork();
  // A mark that cannot be written changes nothing of the task itself: at worst a cut run
  // goes unsaid at the next opening.
  if (c.exec(sql, p) && !callerUnit) c.commit();
  else if (!callerUnit && c.inUnitOfWork()) c.rollback();
}

}  // namespace

TTaskRun::TTaskRun(db::Connection& c, std::string name) : c_(c), name_(std::move(name)) {
  {
    std::lock_guard lk(runningMutex);
    running().insert(name_);
  }
  write(c_,
        "INSERT INTO Options (User_id, Option_name, Option_data) VALUES (?, ?, '') "
        "ON CONFLICT (User_id, Option_name) DO NOTHING",
        {kDatabaseOwn, markName(name_)});
}

TTaskRun::~TTaskRun() {
  std::lock_guard lk(runningMutex);
  if (const auto at = running().find(name_); at != running().end()) running().erase(at);
}

void TTaskRun::Ended() {
  write(c_, "DELETE FROM Options WHERE User_id = ? AND Option_name = ?", {kDatabaseOwn, markName(name_)});
}

bool NoteTaskProgress(db::Connection& c, const std::string& name, const std::string& note) {
  const auto r = c.exec("UPDATE Options SET Option_data = ? WHERE User_id = ? AND Option_name = ?",
                        {note, kDatabaseOwn, markName(name)});
  return r && r.affected == 1;
}

std::string TaskProgressNote(db::Connection& c, const std::string& name) {
  const auto r = c.query("SELECT Option_data FROM Options WHERE User_id = ? AND Option_name = ?", {kDatabaseOwn, markName(name)});
  if (!r || r.empty() || r.rows[0][0].isNull()) return {};
  return r.rows[0][0].AsString();
}

std::vector<std::string> CutTasks(db::Connection& c, const std::string& prefix) {
  // Task names hold no "%" or "_": the prefix matches itself.
  const std::string mark = markName(prefix);
  const auto r = c.query("SELECT Option_name FROM Options WHERE User_id = ? AND Option_name LIKE ? ORDER BY Option_name",
                         {kDatabaseOwn, mark + "%"});
  std::vector<std::string> cut;
  if (!r) return cut;
  std::lock_guard lk(runningMutex);
  for (const auto& row : r.rows) {
    const std::string name = row[0].AsString();
    if (name.compare(0, mark.size(), mark) != 0) continue;
    const std::string task = name.substr(markName("").size());
    if (!running().count(task)) cut.push_back(task);
  }
  return cut;
}
