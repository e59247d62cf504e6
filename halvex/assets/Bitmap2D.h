#pragma once

#include "Asset.h"
#include "halvex/graphics/GraphicsTypes.h"

#include <cstdint>

namespace Halvex {
namespace Utils {
namespace Assets {

// Pixels in memory, bottom row first, rows packed. Owns its buffer.
class Bitmap2D : public Asset {
public:
    // Throws "Unknown pixel format" for a format other than R8G8B8A8,
    // FloatR32G32B32A32 or Luminance8.
    Bitmap2D(int32_t width, int32_t height, Graphics::PixelFormat format);
    // Adopts data, allocated with new[].
    Bitmap2D(int32_t width, int32_t height, Graphics::PixelFormat format, unsigned char* data);
    ~Bitmap2D() override;
    Bitmap2D(const Bitmap2D&) = delete;
    Bitmap2D& operator=(const Bitmap2D&) = delete;

    int GetType() override { return AssetBitmap2D; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    Graphics::PixelFormat GetPixelFormat() const { return format; }
    unsigned char* GetData() { return data; }

    static int BytesPerPixel(Graphics::PixelFormat format);

private:
    int32_t width;
    int32_t height;
    Graphics::PixelFormat format;
    unsigned char* data;
};

} // namespace Assets
} // namespace Utils
} // namespace Halvex
