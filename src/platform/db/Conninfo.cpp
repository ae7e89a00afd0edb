/*
 * Quotes values for libpq connection strings and takes the password out of one by letting libpq
 * parse it, then writing back the other options that were set.
 */
#include "platform/db/Conninfo.h"

#include <libpq-fe.h>

#include <cstring>

namespace db {

std::string conninfoValue(std::string_view v) {
  std::string s = "'";
  for (char c : v) {
    // For example, a'b becomes 'a\'b'.
    if (c == '\'' || c == '\\') s += '\\';
    s += c;
  }
  return s + "'";
}

bool splitConninfoPassword(const std::string& conninfo, std::string& rest, std::string& password, std::string& error) {
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err);
  if (!opts) {
    error = err ? err : "The server connection cannot be read.";
    // Freed only after error has copied its text.
    PQfreemem(err);
    return false;
  }
  rest.clear();
  password.clear();
  for (PQconninfoOption* o = opts; o->keyword; ++o) {
    // Options the string does not set have no value.
    if (!o->val) continue;
    if (std::strcmp(o->keyword, "password") == 0) {
      password = o->val;
      continue;
    }
    if (!rest.empty()) rest += ' ';
    rest += std::string(o->keyword) + "=" + conninfoValue(o->val);
  }
  PQconninfoFree(opts);
  return true;
}

}  // namespace db
