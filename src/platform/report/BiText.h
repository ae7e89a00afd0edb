#pragma once
// A message of the report engine in both languages; the caller picks one by the
// session's language. What only an administrator should read (a file's path, a library's
// own words) is kept apart, for the log.
#include <string>
#include <utility>

namespace report {

struct BiText {
  BiText() = default;
  BiText(std::string arabic, std::string english, std::string forLog = {})
      : ar(std::move(arabic)), en(std::move(english)), detail(std::move(forLog)) {}
  std::string ar;
  std::string en;
  std::string detail;
  bool operator==(const BiText&) const = default;
};

}  // namespace report
