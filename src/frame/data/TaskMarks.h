#pragma once
// Marks of the long tasks that run a slice at a time (a fill, a recalculation): a run
// marks its task before its first slice and takes the mark away when it ends in this
// process, finished or refused with the user told. A mark found while no run of the task
// goes on in this process was left by a run cut short (the server stopped, a crash, a
// power cut), and the task's screen says so when it opens. The marks are rows of Options
// (User_id -1, the database's own), named "Cut:" and the task's name.
#include <string>
#include <vector>

#include "platform/db/Connection.h"

class TTaskRun {
 public:
  // Marks the task on c. The mark is committed at once when no unit was open; a unit the
  // caller has open takes it (the long task commits that unit before its first slice).
  TTaskRun(db::Connection& c, std::string name);
  // A run whose end was not reached in this process (an exception past it) leaves the
  // mark: the task may have stopped part way.
  ~TTaskRun();
  TTaskRun(const TTaskRun&) = delete;
  TTaskRun& operator=(const TTaskRun&) = delete;
  // The run ended and whoever started it has been or will be told how: the mark goes,
  // committed at once when no unit is open (so an event ended by a refusal keeps it away).
  void Ended();

 private:
  db::Connection& c_;
  std::string name_;
};

// A task that can go on where a cut run stopped notes how far it got in its mark, inside the
// unit of the slice that got there (committed with it). False when the note was not written.
bool NoteTaskProgress(db::Connection& c, const std::string& name, const std::string& note);
// The note of the task's mark ("" without a mark or a note).
std::string TaskProgressNote(db::Connection& c, const std::string& name);

// The names of the tasks beginning with `prefix` whose last run was cut short: marked, and
// not running in this process now. Empty when the marks cannot be read.
std::vector<std::string> CutTasks(db::Connection& c, const std::string& prefix);
