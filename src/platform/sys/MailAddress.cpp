/*
 * Tests a string in two steps: the outer check splits it at its one '@', then the local part and
 * the domain are each held to their own characters and lengths. The local test runs first, and
 * both must pass.
 */
#include "platform/sys/MailAddress.h"

#include <cstring>

namespace sys {

namespace {

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// atext of RFC 5322: letters, digits and these signs.
bool isLocalChar(char c) { return isAlnum(c) || (c != 0 && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr); }

bool localPart(const std::string& s) {
  if (s.empty() || s.size() > 64 || s.front() == '.' || s.back() == '.') return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '.') {
      // The test above refuses a dot at the end, so i + 1 is in range here.
      if (s[i + 1] == '.') return false;
    } else if (!isLocalChar(s[i])) {
      return false;
    }
  }
  return true;
}

bool domain(const std::string& s) {
  if (s.empty() || s.size() > 253) return false;
  std::size_t labels = 0, start = 0;
  for (;;) {
    const std::size_t dot = s.find('.', start);
    const std::string label = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // An empty label comes from a leading, doubled or trailing dot: "a.b." ends in one and is
    // refused.
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!isAlnum(c) && c != '-') return false;
    ++labels;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return labels >= 2;
}

}  // namespace

bool IsMailAddress(const std::string& address) {
  if (address.size() > 254) return false;
  const std::size_t at = address.find('@');
  if (at == std::string::npos || address.find('@', at + 1) != std::string::npos) return false;
  return localPart(address.substr(0, at)) && domain(address.substr(at + 1));
}

}  // namespace sys
