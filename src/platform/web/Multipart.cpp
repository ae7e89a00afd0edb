/*
 * Finds the uploaded file in a multipart/form-data body without copying its bytes.
 * multipartBoundary takes the boundary out of the Content-Type header, and firstFilePart then
 * walks the body from delimiter to delimiter, reading the headers of one part at a time until one
 * carries a file name. Both rely on headerParam to read header parameters. Malformed input never
 * throws on purpose: it ends in an empty string or nullopt.
 */
#include "platform/web/Multipart.h"

#include <algorithm>
#include <cctype>

namespace web {

// Header names and parameter names are matched without regard to case; callers compare the result
// with lower-case literals.
static std::string lower(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}

static std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The value of parameter `name` in a header value like `form-data; name="a"; filename="b"`.
static std::optional<std::string> headerParam(std::string_view value, std::string_view name) {
  std::size_t pos = 0;
  while (pos < value.size()) {
    auto semi = value.find(';', pos);
    if (semi == std::string_view::npos) semi = value.size();
    // A quoted value may itself hold ';': extend to the closing quote.
    std::string_view part = trim(value.substr(pos, semi - pos));
    auto eq = part.find('=');
    if (eq != std::string_view::npos && lower(trim(part.substr(0, eq))) == name) {
      // Offset in value just behind the '='. The quoted branch scans value itself, not part,
      // because part was cut at the first ';': for filename="b;c.txt" part ends after b, yet the
      // scan runs to the closing quote and returns b;c.txt.
      std::size_t start = pos + (part.data() - value.data() - pos) + eq + 1;
      while (start < value.size() && value[start] == ' ') ++start;
      if (start < value.size() && value[start] == '"') {
        std::string out;
        for (std::size_t i = start + 1; i < value.size(); ++i) {
          if (value[i] == '\\' && i + 1 < value.size()) {
            out += value[++i];
          } else if (value[i] == '"') {
            return out;
          } else {
            out += value[i];
          }
        }
        return std::nullopt;  // unterminated quote
      }
      return std::string(trim(value.substr(start, semi - start)));
    }
    pos = semi + 1;
  }
  return std::nullopt;
}

std::string multipartBoundary(std::string_view contentType) {
  auto semi = contentType.find(';');
  if (lower(trim(contentType.substr(0, semi))) != "multipart/form-data") return {};
  if (semi == std::string_view::npos) return {};
  auto b = headerParam(contentType.substr(semi + 1), "boundary");
  // RFC 2046 allows a boundary at most 70 characters. The empty result makes firstFilePart return
  // nullopt at once.
  if (!b || b->empty() || b->size() > 70) return {};
  return *b;
}

std::optional<UploadedPart> firstFilePart(std::string_view body, std::string_view boundary) {
  if (boundary.empty()) return std::nullopt;
  const std::string delimiter = "--" + std::string(boundary);
  std::size_t pos = body.find(delimiter);
  if (pos == std::string_view::npos) return std::nullopt;
  while (true) {
    // At the top of each round pos stands on a delimiter; the bytes right behind it tell whether a
    // part follows.
    pos += delimiter.size();
    if (body.substr(pos, 2) == "--") return std::nullopt;  // the closing delimiter
    if (body.substr(pos, 2) != "\r\n") return std::nullopt;
    pos += 2;
    auto headersEnd = body.find("\r\n\r\n", pos);
    if (headersEnd == std::string_view::npos) return std::nullopt;
    std::string_view headers = body.substr(pos, headersEnd - pos);
    std::size_t dataStart = headersEnd + 4;
    // A delimiter is a line of its own: "--boundary" then CRLF, or "--" when it closes.
    std::size_t next = dataStart;
    while (true) {
      // The search starts at dataStart itself, so an empty file, whose data is followed at once by
      // CRLF and the delimiter, gives empty data.
      next = body.find("\r\n" + delimiter, next);
      if (next == std::string_view::npos) return std::nullopt;
      std::string_view after = body.substr(next + 2 + delimiter.size(), 2);
      if (after == "\r\n" || after == "--") break;
      // With boundary "x", file content holding a line "--xy" matches the search but not the
      // check; step past it and look on.
      ++next;
    }

    UploadedPart part;
    bool hasFile = false;
    std::size_t lineStart = 0;
    while (lineStart <= headers.size()) {
      auto lineEnd = headers.find("\r\n", lineStart);
      if (lineEnd == std::string_view::npos) lineEnd = headers.size();
      std::string_view line = headers.substr(lineStart, lineEnd - lineStart);
      auto colon = line.find(':');
      if (colon != std::string_view::npos) {
        std::string name = lower(trim(line.substr(0, colon)));
        std::string_view value = trim(line.substr(colon + 1));
        if (name == "content-disposition") {
          if (auto fn = headerParam(value, "filename")) {
            hasFile = true;
            // Some browsers send the whole client path; keep only the last name.
            auto slash = fn->find_last_of("/\\");
            part.fileName = slash == std::string::npos ? *fn : fn->substr(slash + 1);
          }
        } else if (name == "content-type") {
          part.contentType = std::string(value);
        }
      }
      lineStart = lineEnd + 2;
    }
    // filename="" counts as a file too, with an empty name; handleUpload refuses that. Parts
    // without the parameter are plain form fields and are skipped.
    if (hasFile) {
      part.data = body.substr(dataStart, next - dataStart);
      return part;
    }
    // Skips the CRLF so that pos stands on the delimiter again.
    pos = next + 2;
  }
}

}  // namespace web
