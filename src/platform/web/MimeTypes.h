#pragma once
#include <string_view>

namespace web {

// The Content-Type of a file by its extension ("application/octet-stream" when unknown).
std::string_view mimeTypeFor(std::string_view fileName);

// Whether compressing such content is worth it (text formats; not images, PDFs or archives).
bool isCompressible(std::string_view mimeType);

}  // namespace web
