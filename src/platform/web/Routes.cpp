// The plain HTTP side: static files, per-session downloads and uploads.
#include <fstream>
#include <sstream>

#include "platform/ui/Log.h"
#include "platform/ui/Session.h"
#include "platform/ui/SessionManager.h"
#include "platform/web/Connection.h"
#include "platform/web/MimeTypes.h"
#include "platform/web/Multipart.h"
#include "platform/web/SafePath.h"
#include "platform/web/SessionCookie.h"

namespace web::detail {

void Shared::log(const std::string& line) const {
  if (options.log)
    options.log(line);
  else
    ui::LogLine(line);
}

// The plain-text answer used for errors, refusals and short confirmations. It takes over the
// request's keep-alive wish; a caller that leaves a body unread must set keep_alive(false)
// afterwards, as HttpConnection does, because its send() decides by this flag whether to read
// another request.
StringResponse textResponse(const Request& req, http::status status, std::string text) {
  StringResponse res{status, req.version()};
  res.set(http::field::server, "Kestrum");
  res.set(http::field::content_type, "text/plain; charset=utf-8");
  res.set(http::field::cache_control, "no-store");
  res.set("X-Content-Type-Options", "nosniff");
  res.keep_alive(req.keep_alive());
  res.body() = std::move(text);
  // Sets Content-Length from the body, so it has to come after the body is in place.
  res.prepare_payload();
  return res;
}

// The session id from the cookie, or "" when the cookie is absent or not shaped like an id. A
// non-empty result does not mean that the session exists: callers still have to look it up.
std::string sessionIdOf(const Request& req) {
  auto it = req.find(http::field::cookie);
  if (it == req.end()) return {};
  std::string id = cookieValue(std::string_view(it->value().data(), it->value().size()),
                               kSessionCookieName);
  return isSessionId(id) ? id : std::string{};
}

static std::string_view pathOf(const Request& req) {
  std::string_view target(req.target().data(), req.target().size());
  auto q = target.find('?');
  return q == std::string_view::npos ? target : target.substr(0, q);
}

// The value of a query parameter (percent-decoded; "" when absent or broken).
static std::string queryParam(const Request& req, std::string_view name) {
  std::string_view target(req.target().data(), req.target().size());
  auto q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    // Moved on before the name is compared, so that the continue below cannot loop on the same
    // pair.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    auto eq = pair.find('=');
    // Names are compared as sent, without decoding, and the first match wins. A pair without '='
    // has an empty value.
    if (pair.substr(0, eq) != name) continue;
    std::string raw(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
    // '+' must become a space before the escapes are decoded, or an encoded plus would be lost
    // too: "a%2Bb+c" gives "a+b c".
    for (auto& c : raw)
      if (c == '+') c = ' ';
    return percentDecode(raw).value_or(std::string{});
  }
  return {};
}

static bool acceptsGzip(const Request& req) {
  auto it = req.find(http::field::accept_encoding);
  if (it == req.end()) return false;
  std::string_view v(it->value().data(), it->value().size());
  return v.find("gzip") != std::string_view::npos;
}

// Answers from the files held in shared.files, plain or already gzipped; nothing is compressed per
// request. Files marked immutable may be cached for a year, the others are checked again by ETag
// on each use.
static StringResponse staticFile(Shared& shared, const Request& req) {
  auto file = shared.files.find(pathOf(req));
  if (!file) return textResponse(req, http::status::not_found, "Not found");
  auto inm = req.find(http::field::if_none_match);
  StringResponse res{http::status::ok, req.version()};
  res.set(http::field::server, "Kestrum");
  res.set(http::field::etag, file->etag);
  res.set(http::field::cache_control,
          file->immutable ? "public, max-age=31536000, immutable" : "no-cache");
  // The same URL has two forms, so a cache between server and browser must keep them apart by
  // Accept-Encoding.
  res.set(http::field::vary, "Accept-Encoding");
  res.set("X-Content-Type-Options", "nosniff");
  res.keep_alive(req.keep_alive());
  // The tag has to match exactly; with anything else in the header the full file is sent, which
  // costs bytes but is still correct.
  if (inm != req.end() && std::string_view(inm->value().data(), inm->value().size()) == file->etag) {
    res.result(http::status::not_modified);
    return res;  // no body, no Content-Length
  }
  res.set(http::field::content_type, file->contentType);
  const bool head = req.method() == http::verb::head;
  if (!file->gzipBody.empty() && acceptsGzip(req)) {
    res.set(http::field::content_encoding, "gzip");
    // A HEAD answer has no body but states the length a GET would get. That is why the length is
    // set by hand: prepare_payload() would compute 0 from the empty body.
    if (!head) res.body() = file->gzipBody;
    res.content_length(file->gzipBody.size());
  } else {
    if (!head) res.body() = file->body;
    res.content_length(file->body.size());
  }
  return res;
}

// RFC 5987 form of a file name for Content-Disposition.
static std::string encodedFileName(const std::string& name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Works on bytes, so a UTF-8 letter becomes several escapes: "ä" (C3 A4) gives "%C3%A4", and a
  // space gives "%20".
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// GET /files/<session>/<name>: only the session's own browser may read its files.
static StringResponse sessionFile(Shared& shared, const Request& req, const std::string& peer) {
  // The substr is valid because handleRequest calls this only for paths that start with "/files/".
  std::string_view rest = pathOf(req).substr(std::string_view("/files/").size());
  auto slash = rest.find('/');
  std::string owner(rest.substr(0, slash));
  const std::string caller = sessionIdOf(req);
  // The id in the URL alone grants nothing: it must equal the one in the caller's cookie. The
  // empty check comes first, since "/files//x" has an empty owner that would equal a missing
  // cookie.
  if (caller.empty() || owner != caller) {
    shared.log("web: download refused (" + peer + "): " + std::string(pathOf(req)) +
               " does not belong to the caller's session");
    return textResponse(req, http::status::forbidden, "This file belongs to another session.");
  }
  auto session = ui::Sessions().find(caller);
  if (!session || session->ended())
    return textResponse(req, http::status::forbidden, "The session has ended.");
  // Without a second slash there is no file name; name and then path stay empty, and the request
  // ends in the same refusal as a path that leaves the folder.
  auto name = slash == std::string_view::npos ? std::optional<std::string>{}
                                              : percentDecode(rest.substr(slash + 1));
  std::optional<std::filesystem::path> path;
  // Decoded first, then resolved: an encoded "..%2F" has to be seen by resolveInside as the path
  // it really is.
  if (name) path = resolveInside(session->filesDir(), *name);
  if (!path) {
    shared.log("web: download refused (" + peer + "): path " + std::string(pathOf(req)) +
               " leaves the session folder");
    return textResponse(req, http::status::forbidden, "The path leaves the session folder.");
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*path, ec))
    return textResponse(req, http::status::not_found, "Not found");
  std::ifstream in(*path, std::ios::binary);
  if (!in) return textResponse(req, http::status::not_found, "Not found");
  std::ostringstream ss;
  // An empty file sets the fail bit of ss, which does no harm: ss.str() is then "" and the length
  // 0.
  ss << in.rdbuf();
  StringResponse res{http::status::ok, req.version()};
  res.set(http::field::server, "Kestrum");
  res.set(http::field::content_type, std::string(mimeTypeFor(path->filename().string())));
  res.set(http::field::cache_control, "private, no-store");
  res.set(http::field::content_disposition,
          "inline; filename*=UTF-8''" + encodedFileName(path->filename().string()));
  res.set("X-Content-Type-Options", "nosniff");
  res.keep_alive(req.keep_alive());
  // HEAD reads the file as well, only to report its length.
  if (req.method() != http::verb::head) res.body() = ss.str();
  res.content_length(ss.str().size());
  return res;
}

// Takes what HttpConnection::onRequest did not route elsewhere: WebSocket upgrades, upload posts
// and RPC calls are handled before. So "/ws" arrives here only as an ordinary request, and is
// answered with 426.
StringResponse handleRequest(Shared& shared, const Request& req, const std::string& peer) {
  std::string_view path = pathOf(req);
  if (req.method() != http::verb::get && req.method() != http::verb::head)
    return textResponse(req, http::status::method_not_allowed, "Method not allowed");
  if (path.starts_with("/files/")) return sessionFile(shared, req, peer);
  if (path == "/ws")
    return textResponse(req, http::status::upgrade_required, "This address takes a WebSocket.");
  return staticFile(shared, req);
}

namespace {
struct UploadTarget {
  // session stays empty for the query form, where only the cookie says whose upload it is.
  std::string session, form, comp;
};

// Both spellings: /upload?form=F&comp=C and /upload/<session>/<form>/<comp>.
std::optional<UploadTarget> uploadTarget(const Request& req) {
  std::string_view path = pathOf(req);
  UploadTarget t;
  if (path == "/upload") {
    t.form = queryParam(req, "form");
    t.comp = queryParam(req, "comp");
  } else if (path.starts_with("/upload/")) {
    std::string_view rest = path.substr(8);
    std::vector<std::string> parts;
    while (true) {
      auto slash = rest.find('/');
      // Split first, decoded after: an encoded slash stays inside its part, so "/upload/S/a%2Fb/c"
      // names the form "a/b". A trailing slash adds an empty fourth part and the address is
      // rejected.
      auto decoded = percentDecode(rest.substr(0, slash));
      if (!decoded) return std::nullopt;
      parts.push_back(*decoded);
      if (slash == std::string_view::npos) break;
      rest = rest.substr(slash + 1);
    }
    if (parts.size() != 3) return std::nullopt;
    t.session = parts[0];
    t.form = parts[1];
    t.comp = parts[2];
  } else {
    return std::nullopt;
  }
  if (t.form.empty() || t.comp.empty()) return std::nullopt;
  return t;
}

// Slack for the multipart envelope around the file itself.
constexpr std::int64_t kEnvelopeBytes = 16 * 1024;
}  // namespace

// Decides whether an upload may go on and how large its whole body may be. It runs twice: from the
// header, before any of the body is read, and again in handleUpload with the size that really
// arrived. On refusal it fills refusal and returns -1, so callers must test refusal before they
// use the number.
std::int64_t uploadAllowance(Shared& shared, const Request& header, const std::string& peer,
                             std::optional<std::uint64_t> contentLength,
                             std::optional<StringResponse>& refusal) {
  auto target = uploadTarget(header);
  if (!target) {
    refusal = textResponse(header, http::status::bad_request,
                           "An upload names its form and its upload control.");
    return -1;
  }
  const std::string caller = sessionIdOf(header);
  // A session named in the address must be the caller's own; when none is named, the cookie
  // decides.
  if (caller.empty() || (!target->session.empty() && target->session != caller)) {
    shared.log("web: upload refused (" + peer + "): not the caller's session");
    refusal = textResponse(header, http::status::forbidden, "Upload refused: not your session.");
    return -1;
  }
  auto session = ui::Sessions().find(caller);
  if (!session || session->ended()) {
    refusal = textResponse(header, http::status::forbidden, "Upload refused: the session has ended.");
    return -1;
  }
  // A negative limit means that the session has no such upload control.
  const std::int64_t limit = session->uploadLimit(target->form, target->comp);
  if (limit < 0) {
    shared.log("web: upload refused (" + peer + "): no upload control " + target->form + "/" +
               target->comp);
    refusal = textResponse(header, http::status::not_found,
                           "Upload refused: there is no such upload control.");
    return -1;
  }
  // The smaller of the control's own limit and the server's cap. With 1000 bytes allowed for the
  // file, the body may have 1000 + 16384 = 17384. A request without Content-Length passes here and
  // is held to that number by the parser's body limit.
  const std::int64_t allowance =
      std::min<std::int64_t>(limit, static_cast<std::int64_t>(shared.options.maxRequestBodyBytes));
  // Compared unsigned: a length of 2^63 or more must not turn negative and slip through.
  if (auto len = contentLength; len && *len > static_cast<std::uint64_t>(allowance + kEnvelopeBytes)) {
    shared.log("web: upload refused (" + peer + "): " + std::to_string(*len) +
               " bytes for " + target->form + "/" + target->comp + ", limit " +
               std::to_string(allowance) + " bytes");
    refusal = textResponse(header, http::status::payload_too_large,
                           "Upload refused: the file is larger than " + std::to_string(allowance) +
                               " bytes.");
    return -1;
  }
  return allowance + kEnvelopeBytes;
}

// Stores the file of a fully read upload and tells the session about it. All checks are made
// again, because the session may have ended while the body was arriving.
StringResponse handleUpload(Shared& shared, const Request& req, const std::string& peer) {
  std::optional<StringResponse> refusal;
  std::int64_t allowance = uploadAllowance(shared, req, peer, req.body().size(), refusal);
  if (refusal) return std::move(*refusal);
  // Back from the limit of the whole body to the limit of the file alone.
  allowance -= kEnvelopeBytes;
  auto target = uploadTarget(req);
  auto session = ui::Sessions().find(sessionIdOf(req));
  if (!target || !session) return textResponse(req, http::status::forbidden, "Upload refused.");

  auto ct = req.find(http::field::content_type);
  std::string boundary =
      ct == req.end() ? std::string{}
                      : multipartBoundary(std::string_view(ct->value().data(), ct->value().size()));
  // part->data points into req.body(), which lives until this function returns; the bytes are
  // written out before that.
  auto part = firstFilePart(req.body(), boundary);
  if (!part || part->fileName.empty())
    return textResponse(req, http::status::bad_request, "Upload refused: no file in the request.");
  // The envelope slack lets slightly larger files through the body limit: with 1000 bytes allowed,
  // a file of 5000 still fits in 17384 and is caught only here.
  if (static_cast<std::int64_t>(part->data.size()) > allowance) {
    shared.log("web: upload refused (" + peer + "): " + std::to_string(part->data.size()) +
               " bytes for " + target->form + "/" + target->comp + ", limit " +
               std::to_string(allowance) + " bytes");
    return textResponse(req, http::status::payload_too_large,
                        "Upload refused: the file is larger than " + std::to_string(allowance) +
                            " bytes.");
  }
  // Stored under a fresh name inside the session's folder (the browser's name may hold
  // anything); the extension is kept so that pictures keep their type.
  std::string ext = std::filesystem::path(part->fileName).extension().string();
  // The count 3 is needed because the literal holds a NUL, at which the search set would otherwise
  // end. The 10 characters include the dot; a longer extension is dropped and the file is stored
  // without one.
  if (ext.size() > 10 || ext.find_first_of("/\\\0", 0, 3) != std::string::npos) ext.clear();
  auto dir = session->filesDir() / "upload";
  std::error_code ec;
  // A failure here is not tested by itself: opening or renaming into the missing folder fails
  // below and is reported there.
  std::filesystem::create_directories(dir, ec);
  const std::string storedName = newSessionId() + ext;
  auto stored = dir / storedName;
  // Written in the temporary folder first and then moved in, so the session's folder never
  // shows a half-written file.
  auto staging = shared.options.tempDir.empty() ? stored : shared.options.tempDir / ("upload-" + storedName);
  if (!shared.options.tempDir.empty()) std::filesystem::create_directories(shared.options.tempDir, ec);
  {
    std::ofstream out(staging, std::ios::binary);
    out.write(part->data.data(), static_cast<std::streamsize>(part->data.size()));
    // Closed before the test, since buffered bytes may reach the disk only now: a full disk would
    // otherwise go unnoticed.
    out.close();
    if (!out) {
      shared.log("web: upload could not be stored at " + staging.string());
      std::filesystem::remove(staging, ec);
      return textResponse(req, http::status::internal_server_error, "Upload Error");
    }
  }
  // Equal when no temporary folder is set; the file is then already in its place.
  if (staging != stored) {
    std::filesystem::rename(staging, stored, ec);
    if (ec) {  // another file system: copy across
      ec.clear();
      std::filesystem::copy_file(staging, stored, ec);
      // A separate code, so that removing the staging file cannot overwrite the result of the copy
      // tested next.
      std::error_code ignored;
      std::filesystem::remove(staging, ignored);
      if (ec) {
        shared.log("web: upload could not be moved to " + stored.string() + ": " + ec.message());
        return textResponse(req, http::status::internal_server_error, "Upload Error");
      }
    }
  }
  // Comes last, so the session hears of the file only once it is complete under its stored path.
  // The browser's own name is passed on for information and was used on disk only for the
  // extension.
  session->uploaded(target->form, target->comp, stored.string(), part->fileName);
  return textResponse(req, http::status::ok, "OK");
}

}  // namespace web::detail
