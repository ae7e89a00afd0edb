#pragma once
#include <string>
#include <string_view>

namespace web {

// The gzip (RFC 1952) form of data, at the best compression level: static files are
// compressed once and served many times.
std::string gzipCompress(std::string_view data);

// The inverse; throws std::runtime_error on data that is not gzip. Used by tests and clients.
std::string gzipDecompress(std::string_view data);

}  // namespace web
