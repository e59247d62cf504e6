/*
 * Holds a pixel buffer, either allocated zeroed or adopted, and frees it on destruction.
 */
#include "Bitmap2D.h"

#include "halvex/utils/Exception.h"

#include <cstddef>

namespace Halvex {
namespace Utils {
namespace Assets {

int Bitmap2D::BytesPerPixel(Graphics::PixelFormat format)
{
    switch (format) {
    case Graphics::PixelFormatR8G8B8A8: return 4;
    case Graphics::PixelFormatFloatR32G32B32A32: return 16;
    case Graphics::PixelFormatLuminance8: return 1;
    default: throw Exception("Unknown pixel format");
    }
}

// The product starts in size_t so that large images do not overflow int.
Bitmap2D::Bitmap2D(int32_t width, int32_t height, Graphics::PixelFormat format)
    : width(width), height(height), format(format),
      data(new unsigned char[std::size_t(width) * height * BytesPerPixel(format)]())
{
}

Bitmap2D::Bitmap2D(int32_t width, int32_t height, Graphics::PixelFormat format, unsigned char* data)
    : width(width), height(height), format(format), data(data)
{
    // Called only for its throw. The destructor does not run after that, so data stays with the
    // caller.
    BytesPerPixel(format);
}

Bitmap2D::~Bitmap2D()
{
    delete[] data;
}

} // namespace Assets
} // namespace Utils
} // namespace Halvex
