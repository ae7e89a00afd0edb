#pragma once
// A row refused because a record it names is not there: the checks the schema puts on the
// tables whose columns name a master (see foundation/schema/NamedRecordChecks.h) refuse the
// write with a text that starts with a mark and carries what the user reads, Arabic then
// English, so that the refusal reaches the screen in the session's language whichever path
// wrote the row.
#include <optional>
#include <string>
#include <string_view>

namespace db {

inline constexpr std::string_view kMissingRecordMark = "names a missing record|";

// The refusal's text for the words given (no bar inside them).
std::string MissingRecordRefusal(std::string_view arabic, std::string_view english);

struct MissingRecordWords {
  std::string arabic, english;
};
// The words a database's refusal carries when it is such a refusal.
std::optional<MissingRecordWords> MissingRecordOf(std::string_view databaseText);

// A master record's noun as a sentence names it: the Arabic with its article, whether it is
// feminine (the words that agree with it follow), the English.
struct RecordNoun {
  std::string_view arabic;
  bool feminine = false;
  std::string_view english;
};
// The sentence a user reads of a record another user deleted: "The unit named here no longer
// exists: another user has deleted it. Nothing was saved."; with `id`, the record's number in
// brackets in place of "named here" and "has just deleted it".
MissingRecordWords DeletedRecordSentence(const RecordNoun& noun, std::string_view id = {});

}  // namespace db
