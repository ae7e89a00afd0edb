#pragma once
// Pictures of a report decoded into Cairo images. Internal to the report engine.
#include <cairo.h>

#include <string>

namespace report {

// True when source is the picture itself rather than the name of its file: it
// starts like a PNG, JPEG or GIF, or holds a NUL byte (a BMP header always does,
// a file name never).
bool IsPictureData(const std::string& source);

// A PNG, JPEG, GIF (its first frame) or BMP, from its bytes; nullptr when it
// cannot be decoded. The caller destroys the surface.
cairo_surface_t* DecodePicture(const std::string& bytes);

// The picture in the file path; nullptr when it cannot be read or decoded.
cairo_surface_t* LoadPictureFile(const std::string& path);

}  // namespace report
