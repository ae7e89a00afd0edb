#pragma once
// The session module keeps the maker of its connection in DBConnection (declared there as
// the plain class TQVNAdoConnection). This is that class: the schema layer's connection
// maker, whole, under the name the module knows. Header only, so every screen that opens
// the session's database (the main form, the login) shares one definition.
#include <string>
#include <utility>

#include "foundation/schema/SessionConnection.h"

class TQVNAdoConnection : public schema::TQVNAdoConnection {
 public:
  explicit TQVNAdoConnection(std::string appPath) : schema::TQVNAdoConnection(std::move(appPath)) {}
};
