#pragma once
// The order a database gives text by default.
namespace db {

class Connection;

// Whether the database orders text by its characters' code points (a "C" collation), so
// that an index in the "C" collation gives the same order as the default one. Asked of
// the server once per connection.
bool textOrderIsCodepoint(Connection& c);

}  // namespace db
