#pragma once
// The failure of a main-stock call, already in the session's language. Transport failures
// (no answer, a broken connection, a refused certificate) and the main stock's own
// refusals travel the same way: the caller shows the text after "Can't connect to  server
// due to the following error:". A transport failure says what happened and what it means
// for the data; the network library's own words are kept apart (detail) for the log.
#include <stdexcept>
#include <string>

class ELinkError : public std::runtime_error {
 public:
  enum class Kind {
    Settings,   // the connection settings name no usable address
    Transport,  // nothing or nothing sound came back
    Refused,    // the main stock refused the user
    NotServed,  // the main stock does not serve that method
    Failed,     // the main stock failed to answer the call
  };
  ELinkError(Kind kind, const std::string& text, std::string detail = {})
      : std::runtime_error(text), kind_(kind), detail_(std::move(detail)) {}
  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }

 private:
  Kind kind_;
  std::string detail_;
};
