/*
 * Recognises a full disk in a database's error text, and writes the state note for PostgreSQL
 * errors.
 */
#include "platform/db/StorageFull.h"

#include "platform/db/AsciiCase.h"

namespace db {

bool StorageFull(std::string_view databaseText) {
  const std::string t = AsciiLower(databaseText);
  for (const char* said : {"database or disk is full", "sqlstate 53100", "no space left on device"})
    if (t.find(said) != std::string::npos) return true;
  return false;
}

std::string ResourceStateNote(const char* sqlstate) {
  if (!sqlstate) return {};
  const std::string_view s(sqlstate);
  if (s.size() != 5 || s.substr(0, 2) != "53") return {};
  // Lower-cased, the note for 53100 contains the "sqlstate 53100" StorageFull looks for.
  return " (SQLSTATE " + std::string(s) + ")";
}

}  // namespace db
