#pragma once
// A package file that exists only while one operation uses it: a new name (32 hex digits of
// a new GUID, then the extension) in a folder, removed when the scope ends, whatever
// happens in between.
#include <string>

class TPackageTempFile {
 public:
  // folder: where the file goes (created when missing; the system's temporary folder when
  // empty). ext: ".zip", ".Temp".
  TPackageTempFile(const std::string& folder, const std::string& ext);
  // A file of a name already made (removed all the same).
  explicit TPackageTempFile(std::string path) : path_(std::move(path)) {}
  ~TPackageTempFile();
  TPackageTempFile(const TPackageTempFile&) = delete;
  TPackageTempFile& operator=(const TPackageTempFile&) = delete;

  const std::string& Path() const { return path_; }
  // The file's bytes ("" when it is missing); throws std::runtime_error when it cannot be read.
  std::string Read() const;
  // Replaces the file with these bytes; throws std::runtime_error when it cannot be written.
  void Write(const std::string& bytes) const;

 private:
  std::string path_;
};
