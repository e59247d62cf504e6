#pragma once

#include <string>

namespace Tools {

// Writes width x height RGBA pixels (top row first) as an RGB PNG file; alpha
// is dropped, since a frame is what the screen shows. Throws
// std::runtime_error naming the file when it cannot be written.
// With bottomFirst the rows come bottom row first (as OpenGL reads them).
void WriteRgbPng(const std::string& path, const unsigned char* rgba, int width, int height, bool bottomFirst = false);

// Writes width x height RGBA pixels (top row first) as an RGBA PNG file, as
// small as it compresses: a texture, written once. Throws as above.
void WriteRgbaPng(const std::string& path, const unsigned char* rgba, int width, int height);

} // namespace Tools
