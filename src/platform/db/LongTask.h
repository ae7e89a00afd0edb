#pragma once
// Work over a whole store or a whole database (a fill, an adjustment, an import, a
// rebuild) done as many short units of work instead of one long one. Each slice is a unit
// of its own, committed before the next begins, so other sessions' saves go through
// between two slices within their answer limit, and what a unit holds (row locks, the
// SQLite write lock, advisory locks, the server's lock table) stays bounded whatever the
// size of the task. A slice that fails is rolled back alone: what earlier slices committed
// stays, and each task says how it is left (undone, or marked so that running it again
// goes on where it stopped).
#include <functional>
#include <string>

#include "platform/db/Connection.h"

namespace db {

enum class SliceEnd {
  More,    // committed; there is more to do
  Done,    // committed; the task is finished
  Failed,  // rolled back; the task stops
};

// Runs `slice` in a unit of its own again and again until it answers Done or Failed, or
// its unit cannot be committed (then the answer is Failed with `error` set; a slice's own
// failure says why through its caller). A unit the caller has open when the task starts is
// committed first: what was done before the task is kept, as it would be at the end of the
// event. Between slices, writers of other connections waiting for this one's lock get their
// turn, then the hook set by SetBetweenSlicesHook runs.
SliceEnd RunSlices(Connection& c, const std::function<SliceEnd()>& slice, std::string& error);

// Begins the unit of a read that grows with the database (a report's run, a print, an
// export): one state of the database read without the write lock (beginReadUnit), so
// everyone else's saves go on while it reads. A writing unit the caller has open outside
// any level is committed first, as a long task does: what was done before the read is kept
// and is read by it. A read inside a level of a writing unit (an engine's step) reads in
// that unit. `own` tells whether a unit was begun here (the caller ends it when the rows
// are in); false, with c.lastError(), when the commit or the begin failed.
bool BeginLongRead(Connection& c, bool& own);

// The unit of a long read for the span of a scope: Begin starts it (BeginLongRead) and End,
// or the end of the scope, ends the unit begun here once the rows are in. Before it ends, the
// hook set by SetLongReadHook runs with the read's unit still open (tests hold a read there
// while another session saves). Lists and screens whose read grows with the database (a due
// list, a fill's candidates) read through one, as a report's run and a print do.
class LongRead {
 public:
  LongRead() = default;
  explicit LongRead(Connection* c) { Begin(c); }
  ~LongRead() { End(); }
  LongRead(const LongRead&) = delete;
  LongRead& operator=(const LongRead&) = delete;
  // False, with c->lastError(), when the unit could not begin; true without a connection.
  bool Begin(Connection* c);
  // Ends the read: the hook runs, then a unit begun here commits (it wrote nothing). False,
  // with the connection's lastError(), when that commit failed.
  bool End();
  // Begun on a connection and not ended yet.
  bool Reading() const { return c_ != nullptr; }

 private:
  Connection* c_ = nullptr;
  bool own_ = false;
};

// Runs inside every LongRead just before it ends, the read's unit still open. Process-wide;
// empty for none.
void SetLongReadHook(std::function<void()> hook);

// Returns once the writers of other connections of this process that were waiting for
// c's lock have had their turn (SQLite, whose waiters poll for a freed lock); at once where
// the database hands a freed lock to the next in line by itself.
void LetWaitingWritersIn(Connection& c);

// How many rows (or items) a slice of a task takes: the task's own number, or the number a
// test set for every task (0 gives each task its own again).
int SliceRows(int normal);
void SetSliceRows(int rows);

// Runs between two slices, outside any unit (tests use it to show that another session's
// save goes through there, and to stop a task midway). Process-wide; empty for none.
void SetBetweenSlicesHook(std::function<void()> hook);

// Marks, inside a slice's unit, the point between what the slice has read and what it
// writes from it; runs the hook set by SetSliceReadHook there (tests use it to show that
// another session's save cannot land between the two). Process-wide; empty for none.
void AfterSliceRead();
void SetSliceReadHook(std::function<void()> hook);

}  // namespace db
