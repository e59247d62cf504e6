#pragma once

// PNG files made in memory with libpng, for tests that need image assets.

#include <png.h>

#include <string>
#include <vector>

namespace Testing {

inline void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// A PNG in memory; rows top first, already packed for the bit depth.
inline std::string Png(int width, int height, int colorType, int bitDepth, const std::vector<std::string>& rows,
                const std::vector<png_color>& palette = {}, const std::vector<png_byte>& transparency = {})
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) {
        png_set_PLTE(png, info, palette.data(), (int)palette.size());
    }
    if (!transparency.empty()) {
        png_set_tRNS(png, info, transparency.data(), (int)transparency.size(), nullptr);
    }
    png_write_info(png, info);
    for (const std::string& row : rows) {
        png_write_row(png, reinterpret_cast<png_const_bytep>(row.data()));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace Testing
