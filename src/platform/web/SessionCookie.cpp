/*
 * Creates, recognises, reads and writes the session cookie. The functions share no state, but they
 * share a format: the length and alphabet that newSessionId produces are exactly what isSessionId
 * accepts, so the two must change together.
 */
#include "platform/web/SessionCookie.h"

#include <sodium.h>

#include <stdexcept>

namespace web {

std::string newSessionId() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  // Two digits per byte plus the terminating zero that sodium_bin2hex writes: 33 characters for 16
  // bytes, of which the returned string takes 32.
  char hex[2 * sizeof bytes + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return std::string(hex, 2 * sizeof bytes);
}

bool isSessionId(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

static std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string cookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    auto semi = header.find(';');
    std::string_view pair = trim(header.substr(0, semi));
    // The header is advanced before the pair is examined, so the continue statements below cannot
    // loop forever: for "a=1; b=2" the first pass leaves " b=2".
    header = semi == std::string_view::npos ? std::string_view{} : header.substr(semi + 1);
    auto eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    if (trim(pair.substr(0, eq)) != name) continue;
    std::string_view value = trim(pair.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return {};
}

std::string sessionSetCookie(std::string_view id, bool secure) {
  std::string v(kSessionCookieName);
  v += '=';
  v += id;
  v += "; Path=/; HttpOnly; SameSite=Strict";
  if (secure) v += "; Secure";
  return v;
}

}  // namespace web
