/*
 * Turns a message into an SMTP exchange run by libcurl. Sending splits the address lists, refuses
 * what is missing or cannot go into the dialogue, builds headers and body as one string, and lets
 * libcurl pull that string through a read callback while it talks to the server. The result code
 * is then sorted into a failure kind with the library's text as detail. The checks must come
 * before the payload is built, since the header code copies addresses in as they stand.
 */
#include "platform/sys/SmtpMail.h"

#include <curl/curl.h>

#include "platform/sys/MailAddress.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace sys {

namespace {

// Splits at ";" and "," alike, trims blanks and tabs and drops empty entries: " a ;, b" gives "a"
// and "b".
std::vector<std::string> addresses(const std::string& list) {
  std::vector<std::string> out;
  std::string cur;
  auto flush = [&] {
    const auto b = cur.find_first_not_of(" \t");
    const auto e = cur.find_last_not_of(" \t");
    if (b != std::string::npos) out.push_back(cur.substr(b, e - b + 1));
    cur.clear();
  };
  for (char c : list) {
    if (c == ';' || c == ',')
      flush();
    else
      cur += c;
  }
  flush();
  return out;
}

std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& a : list) out += (out.empty() ? "" : ", ") + a;
  return out;
}

// Control characters count as not plain too, so a tab in a subject sends it through encodedWords.
bool plainAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80 || c < 0x20 || c == 0x7F) return false;
  return true;
}

// CR, LF or NUL: a line break or an end of text inside a single dialogue line or header.
bool breaksALine(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

// The text shown in a log line: control characters written as escapes.
std::string shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) {
      // A line feed becomes the four characters \x0A; bytes from 0x80 up pass unchanged, so UTF-8
      // text stays readable.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                       static_cast<unsigned char>(in[i + 2]);
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
  }
  if (i + 1 == in.size()) {
    // One byte left: "M" (77) gives the indexes 19 and 16, so "TQ==".
    const unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
  }
  return out;
}

// Encoded words of at most 75 characters: "=?UTF-8?B?" + base64 of up to 45 bytes + "?=",
// never splitting a UTF-8 character, joined by a fold (CRLF and a blank).
std::string encodedWords(const std::string& s) {
  constexpr std::size_t kBytes = 45;
  std::string out;
  std::size_t at = 0;
  while (at < s.size()) {
    // 45 bytes make 60 base64 characters, 72 with the wrapping. With at = 0, if byte 45 is the
    // second byte of a character, end steps back to 44 and that character opens the next word.
    std::size_t end = std::min(s.size(), at + kBytes);
    while (end < s.size() && end > at && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    // Only continuation bytes in the whole span: cut at full length anyway, or the loop would
    // never advance.
    if (end == at) end = std::min(s.size(), at + kBytes);
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base64(s.substr(at, end - at)) + "?=";
    at = end;
  }
  return out;
}

struct Reader {
  std::string data;
  std::size_t at = 0;
};

// libcurl calls this until it returns 0, which marks the end of the message; that happens once at
// reaches the end of data.
std::size_t readPayload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* r = static_cast<Reader*>(user);
  const std::size_t n = std::min(size * count, r->data.size() - r->at);
  std::memcpy(buffer, r->data.data() + r->at, n);
  r->at += n;
  return n;
}

std::string rfc2822Now() {
  char buf[64];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return buf;
}

}  // namespace

std::string EncodedHeaderText(const std::string& text) {
  // 78 characters a line at most, "Subject: " included.
  return plainAscii(text) && text.size() <= 60 ? text : encodedWords(text);
}

std::string EncodedDisplayName(const std::string& name) {
  // Encoded words go out without quotes, because RFC 2047 does not allow them inside a quoted
  // string.
  if (!plainAscii(name) || name.size() > 60) return encodedWords(name);
  std::string out = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Checks run in order and the first fault found is the one named. An empty recipient, copy or
// blind copy list passes; SendMail itself asks for a recipient.
std::string UnsafeMailText(const TMailMessage& m) {
  if (m.host.empty() || m.host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") !=
                            std::string::npos)
    return "the mail server's name \"" + shown(m.host) + "\" is not a host name";
  if (!IsMailAddress(m.from)) return "the sender \"" + shown(m.from) + "\" is not an e-mail address";
  for (const auto& [what, list] : {std::pair<const char*, const std::string*>{"recipient", &m.to},
                                   {"copy", &m.cc},
                                   {"blind copy", &m.bcc}}) {
    // The whole list first: a line break may sit beside a separator, where splitting
    // would drop it.
    if (breaksALine(*list)) return std::string("the ") + what + " list \"" + shown(*list) + "\" holds a line break";
    for (const std::string& a : addresses(*list))
      if (!IsMailAddress(a)) return std::string("the ") + what + " \"" + shown(a) + "\" is not an e-mail address";
  }
  if (breaksALine(m.toName)) return "the recipient's name \"" + shown(m.toName) + "\" holds a line break";
  if (breaksALine(m.subject)) return "the subject \"" + shown(m.subject) + "\" holds a line break";
  if (m.body.find('\0') != std::string::npos) return "the text holds a NUL character";
  // SendMail hands the password over as a C string, which a NUL would cut short.
  if (m.password.find('\0') != std::string::npos) return "the mail password holds a NUL character";
  return {};
}

std::string MailPayload(const TMailMessage& m, const std::string& date) {
  const auto to = addresses(m.to);
  std::string toHeader;
  for (std::size_t i = 0; i < to.size(); ++i) {
    if (i) toHeader += ", ";
    toHeader += i == 0 && !m.toName.empty() ? EncodedDisplayName(m.toName) + " <" + to[i] + ">" : to[i];
  }
  std::string out = "Date: " + date + "\r\nFrom: " + m.from + "\r\nTo: " + toHeader + "\r\n";
  // Blind copies appear in no header; SendMail adds them to the envelope recipients alone.
  if (const auto cc = addresses(m.cc); !cc.empty()) out += "Cc: " + joined(cc) + "\r\n";
  out += "Subject: " + EncodedHeaderText(m.subject) +
         "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
  for (std::size_t i = 0; i < m.body.size(); ++i) {
    const char c = m.body[i];
    // Dropping each CR and writing CR LF for each LF gives "a\nb" and "a\r\nb" the same result. A
    // CR without an LF vanishes.
    if (c == '\r') continue;
    if (c == '\n')
      out += "\r\n";
    else
      out += c;
  }
  return out + "\r\n";
}

bool IsLoopbackHost(const std::string& host) {
  std::string h;
  for (char ch : host) h += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (h == "localhost" || h == "::1" || h == "[::1]") return true;
  // 127.0.0.0/8, written as four numbers.
  unsigned a = 0, b = 0, c = 0, d = 0;
  char rest = 0;
  return std::sscanf(h.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) == 4 && a == 127 && b < 256 && c < 256 &&
         d < 256;
}

TMailResult SendMail(const TMailMessage& m) {
  // Runs on the first call only, and later calls reuse the outcome, so a failed start is not tried
  // again.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == 0;
  if (!initialised) return {MailFailure::Other, "the mail library could not start"};
  const std::vector<std::string> to = addresses(m.to), cc = addresses(m.cc), bcc = addresses(m.bcc);
  // These two tests come before UnsafeMailText, which would report an empty host as unsafe text
  // instead of a missing server. A copy or blind copy alone is not enough to send.
  if (to.empty()) return {MailFailure::NoServer, "no recipient"};
  if (m.host.empty()) return {MailFailure::NoServer, "no mail server is set"};
  if (std::string unsafe = UnsafeMailText(m); !unsafe.empty()) return {MailFailure::UnsafeText, std::move(unsafe)};

  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return {MailFailure::Other, "the mail library could not start"};
  // Envelope recipients, which decide who gets the message whatever the headers say. An address in
  // two lists is added twice.
  curl_slist* rcpt = nullptr;
  for (const auto* list : {&to, &cc, &bcc})
    for (const std::string& a : *list) rcpt = curl_slist_append(rcpt, ("<" + a + ">").c_str());
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> rcptGuard(rcpt, curl_slist_free_all);

  const std::string url = (m.port == 465 ? "smtps://" : "smtp://") + m.host + ":" + std::to_string(m.port);
  const std::string mailFrom = "<" + m.from + ">";
  // libcurl keeps pointers to reader, error and the recipient list, so they must live until
  // curl_easy_perform returns.
  Reader reader{MailPayload(m, rfc2822Now()), 0};
  char error[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, readPayload);
  curl_easy_setopt(c, CURLOPT_READDATA, &reader);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  // A password never crosses the network in clear: with a login, TLS is required unless the
  // server is on this machine.
  const bool clearAllowed = m.password.empty() || IsLoopbackHost(m.host);
  // TRY goes on in clear if the server offers no TLS; ALL stops with CURLE_USE_SSL_FAILED,
  // reported below as NoTls.
  curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(clearAllowed ? CURLUSESSL_TRY : CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(m.timeoutSeconds > 0 ? m.timeoutSeconds : 30));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m.timeoutSeconds > 0 ? m.timeoutSeconds : 30));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  if (!m.password.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, m.from.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, m.password.c_str());
  }
  const CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) return {};
  std::string reason = curl_easy_strerror(rc);
  // The buffer stays empty when libcurl has nothing to add, and a repeat of the general text is
  // left out.
  if (error[0] && reason != error) reason += ": " + std::string(error);
  switch (rc) {
    case CURLE_USE_SSL_FAILED:
      return {MailFailure::NoTls, "the mail server " + m.host + " offers no TLS: " + reason};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
      return {MailFailure::Unreachable, reason};
    case CURLE_WEIRD_SERVER_REPLY:  // a refusal where the dialogue expected a go-ahead
      return {MailFailure::Refused, reason};
    case CURLE_OPERATION_TIMEDOUT:
      return {MailFailure::TimedOut, reason};
    case CURLE_LOGIN_DENIED:
      return {MailFailure::Login, reason};
    case CURLE_SEND_ERROR:
      // The server answered MAIL FROM or RCPT TO with a refusal ("RCPT failed: 550"); a
      // connection lost while sending reads the same code without the server's answer.
      return {std::string(error).find("failed:") != std::string::npos ? MailFailure::Refused
                                                                      : MailFailure::Unreachable,
              reason};
    default:
      return {MailFailure::Other, reason};
  }
}

}  // namespace sys
