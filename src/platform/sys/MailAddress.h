#pragma once
// What counts as an e-mail address wherever one is typed or sent: local@domain in plain
// ASCII, the local part of letters, digits and the few signs mail allows (no quoting, no
// blanks, no brackets or commas), the domain of at least two dot-separated labels of
// letters, digits and hyphens. Anything else, and above all CR, LF or NUL, is refused.
#include <string>

namespace sys {

bool IsMailAddress(const std::string& address);

}  // namespace sys
