#pragma once
// Errors a Dataset reports by exception (the UI shows them to the user).

#include <exception>
#include <stdexcept>
#include <string>

namespace db {

// A refused or failed dataset operation. Carries the text in both languages
// (database errors carry the database's own text in both) and, for failed
// statements, the SQL that failed.
class DatasetError : public std::runtime_error {
 public:
  DatasetError(std::string arabic, std::string english, std::string sql = {})
      : std::runtime_error(english), arabic_(std::move(arabic)), english_(std::move(english)), sql_(std::move(sql)) {}

  const std::string& arabic() const { return arabic_; }
  const std::string& english() const { return english_; }
  const std::string& message(bool arabic) const { return arabic ? arabic_ : english_; }
  const std::string& sql() const { return sql_; }

 private:
  std::string arabic_, english_, sql_;
};

// The record changed in the database since it was read: the update or delete
// was refused and nothing was written.
class DatasetConflict : public DatasetError {
 public:
  using DatasetError::DatasetError;
};

// A silent refusal: the operation is cancelled and nothing is shown. The
// dataset guards throw it by default; the UI layer may install its own abort.
class DatasetAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "operation aborted"; }
};

}  // namespace db
