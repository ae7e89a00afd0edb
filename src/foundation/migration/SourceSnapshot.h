#pragma once
// A private copy of an SQLite database file, taken through SQLite's own backup so that
// changes still in the file's write-ahead log come along and the original is only read
// (never switched to another journal mode, never written). The migration reads the copy;
// the copy is deleted when the object goes.
//
// Copies live in the "Temp" folder of the files folder, which the server empties when it
// starts. Each is held by a lock on a file beside it for as long as its object lives, so a
// copy that a killed move left is told from one a move still reads: RemoveLeftovers, which
// every move calls first, removes the copies nobody holds.
#include <string>

#include "foundation/migration/TableCopy.h"
#include "foundation/schema/Outcome.h"

namespace migration {

class SourceSnapshot {
 public:
  // folder: the files folder, in whose "Temp" folder the copy is made; the name is unique
  // per copy, so two migrations at the same time never share it.
  explicit SourceSnapshot(std::string folder);
  ~SourceSnapshot();
  SourceSnapshot(const SourceSnapshot&) = delete;
  SourceSnapshot& operator=(const SourceSnapshot&) = delete;

  // Copies the SQLite database file `source`. Refused when the file is missing, is not an
  // SQLite database or cannot be read.
  schema::Outcome Take(const std::string& source);
  const std::string& file() const { return file_; }
  // Deletes the copy (also done by the destructor).
  void Remove();

  // Removes the copies in the files folder `folder` (and in its "Temp" folder, and those an
  // older version left in the files folder itself) that no living copy holds; each removal
  // is logged. Answers how many copies went.
  static int RemoveLeftovers(const std::string& folder, const LogFn& log = {});

 private:
  std::string folder_;
  std::string file_;
  int lock_ = -1;  // the held lock file's handle
};

}  // namespace migration
