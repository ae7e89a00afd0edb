#pragma once
// libpq connection strings ("host=... password='...'"): quoting a value, and taking the
// password out of one so that it need not travel on a command line.
#include <string>
#include <string_view>

namespace db {

// The value in single quotes, its quotes and backslashes escaped.
std::string conninfoValue(std::string_view v);

// `conninfo` (key=value or URI form) as key=value without its password, and the password
// ("" when none). False with the reason when libpq cannot read it.
bool splitConninfoPassword(const std::string& conninfo, std::string& rest, std::string& password, std::string& error);

}  // namespace db
