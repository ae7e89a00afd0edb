#pragma once
// Whether a database's refusal says that its storage is full: SQLite's "database or disk
// is full" and PostgreSQL's disk_full (SQLSTATE 53100, which the connection writes into the
// error's text), or the system's "No space left on device" in either's words.
#include <string>
#include <string_view>

namespace db {

bool StorageFull(std::string_view databaseText);

// The text a PostgreSQL error carries for the classes this side tells apart: its SQLSTATE
// when it is one of insufficient resources (class 53), else nothing.
std::string ResourceStateNote(const char* sqlstate);

}  // namespace db
