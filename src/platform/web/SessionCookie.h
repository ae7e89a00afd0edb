#pragma once
// The browser session cookie: a random 128-bit id written as 32 lower-case hex digits.
#include <string>
#include <string_view>

namespace web {

inline constexpr std::string_view kSessionCookieName = "kestrum_sid";

// A fresh id from the system's cryptographic random source (libsodium).
std::string newSessionId();

// Whether text has the exact shape of an id this server hands out.
bool isSessionId(std::string_view text);

// The value of cookie `name` in a Cookie request header ("" when absent).
std::string cookieValue(std::string_view cookieHeader, std::string_view name);

// The Set-Cookie header value for a session id: HttpOnly, SameSite=Strict, whole site,
// Secure when served over TLS. No expiry: the cookie ends with the browser.
std::string sessionSetCookie(std::string_view id, bool secure);

}  // namespace web
