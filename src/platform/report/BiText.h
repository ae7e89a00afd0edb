#pragma once
// A message of the report engine in both languages; the caller picks one by the
// session's language.
#include <string>

namespace report {

struct BiText {
  std::string ar;
  std::string en;
  bool operator==(const BiText&) const = default;
};

}  // namespace report
