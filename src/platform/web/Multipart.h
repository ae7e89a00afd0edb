#pragma once
// The file part of a multipart/form-data body (RFC 7578), as a browser's upload sends it.
#include <optional>
#include <string>
#include <string_view>

namespace web {

struct UploadedPart {
  std::string fileName;     // as the browser named it, without any folder part
  std::string contentType;  // of the part ("" when not given)
  std::string_view data;    // points into the body passed in
};

// The boundary parameter of a multipart/form-data Content-Type ("" when it is not one).
std::string multipartBoundary(std::string_view contentType);

// The first part that carries a file name, or nullopt when the body is malformed or holds
// no file.
std::optional<UploadedPart> firstFilePart(std::string_view body, std::string_view boundary);

}  // namespace web
