#pragma once
// A private copy of an SQLite database file, taken through SQLite's own backup so that
// changes still in the file's write-ahead log come along and the original is only read
// (never switched to another journal mode, never written). The migration reads the copy;
// the copy is deleted when the object goes.
#include <string>

#include "foundation/schema/Outcome.h"

namespace migration {

class SourceSnapshot {
 public:
  // folder: where the copy is made (the files folder); the name is unique per copy, so
  // two migrations at the same time never share it.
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

 private:
  std::string folder_;
  std::string file_;
};

}  // namespace migration
