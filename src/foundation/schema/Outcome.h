#pragma once
// The answer of a schema, creation, upgrade or connection operation: success, or the
// reason in Arabic and English for the session to show in its own language.
#include <string>
#include <utility>

namespace schema {

struct Outcome {
  bool ok = true;
  std::string arabic;
  std::string english;
  // The data source is configured, but its server could not be reached (stopped, out of the
  // network): a moment later it may answer, so nothing about the configuration is offered.
  bool Unreachable = false;

  static Outcome Success() { return {}; }
  static Outcome Failure(std::string ar, std::string en) {
    return Outcome{false, std::move(ar), std::move(en)};
  }
  // The reason followed by a detail (the database's own text, a file name).
  Outcome& Append(const std::string& detail) {
    if (!detail.empty()) {
      arabic += "\n" + detail;
      english += "\n" + detail;
    }
    return *this;
  }
  const std::string& Text(bool rightToLeft) const { return rightToLeft ? arabic : english; }
  explicit operator bool() const { return ok; }
};

}  // namespace schema
