#include "platform/sys/SmtpMail.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace sys {

namespace {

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

bool ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80 || c < 0x20) return false;
  return true;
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
    const unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
  }
  return out;
}

// A header value: as it stands when plain ASCII, else an RFC 2047 encoded word.
std::string headerText(const std::string& s) { return ascii(s) ? s : "=?UTF-8?B?" + base64(s) + "?="; }

struct Reader {
  std::string data;
  std::size_t at = 0;
};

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

std::string MailPayload(const TMailMessage& m, const std::string& date) {
  std::string out = "Date: " + date + "\r\nFrom: " + m.from + "\r\nTo: " + joined(addresses(m.to)) + "\r\n";
  if (const auto cc = addresses(m.cc); !cc.empty()) out += "Cc: " + joined(cc) + "\r\n";
  out += "Subject: " + headerText(m.subject) +
         "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
  for (std::size_t i = 0; i < m.body.size(); ++i) {
    const char c = m.body[i];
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

std::string SendMail(const TMailMessage& m) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == 0;
  if (!initialised) return "The mail library could not start.";
  const std::vector<std::string> to = addresses(m.to), cc = addresses(m.cc), bcc = addresses(m.bcc);
  if (to.empty()) return "No recipient.";
  if (m.host.empty()) return "No mail server is set.";

  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return "The mail library could not start.";
  curl_slist* rcpt = nullptr;
  for (const auto* list : {&to, &cc, &bcc})
    for (const std::string& a : *list) rcpt = curl_slist_append(rcpt, ("<" + a + ">").c_str());
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> rcptGuard(rcpt, curl_slist_free_all);

  const std::string url = (m.port == 465 ? "smtps://" : "smtp://") + m.host + ":" + std::to_string(m.port);
  const std::string mailFrom = "<" + m.from + ">";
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
  if (rc == CURLE_USE_SSL_FAILED)
    return "The mail server " + m.host + " offers no encrypted connection (TLS); the mail password is not sent "
           "without one.";
  std::string reason = curl_easy_strerror(rc);
  if (error[0] && reason != error) reason += ": " + std::string(error);
  return reason;
}

}  // namespace sys
