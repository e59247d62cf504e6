/*
 * Encodes four-byte pixels as 8-bit PNG files through libpng. Both public functions share one
 * writer and differ in alpha, row order and compression: frames use level 1 for speed, textures
 * level 9 for size. Failures reach the caller as exceptions.
 */
#include "PngFile.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>

namespace Tools {

namespace {

void WritePng(const std::string& path, const unsigned char* rgba, int width, int height, bool bottomFirst,
              bool keepAlpha, int compression)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, which then returns nonzero, so later
    // encoding failures are also cleaned up here.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("cannot encode " + path);
    }
    png_init_io(png, file);
    png_set_compression_level(png, compression);
    png_set_IHDR(png, info, width, height, 8, keepAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (!keepAlpha) {
        // Makes libpng skip the fourth byte of each pixel; otherwise the rows would be read as
        // packed RGB.
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    }
    for (int y = 0; y < height; ++y) {
        // With height 4 and bottomFirst, y = 0 writes row 3 and y = 3 writes row 0.
        const int row = bottomFirst ? height - 1 - y : y;
        png_write_row(png, const_cast<unsigned char*>(rgba + size_t(row) * width * 4));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a full disk may show up only here.
    if (std::fclose(file) != 0) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace

void WriteRgbPng(const std::string& path, const unsigned char* rgba, int width, int height, bool bottomFirst)
{
    // Frames are written by the thousand: speed matters more than the last few percent of size.
    WritePng(path, rgba, width, height, bottomFirst, false, 1);
}

void WriteRgbaPng(const std::string& path, const unsigned char* rgba, int width, int height)
{
    WritePng(path, rgba, width, height, false, true, 9);
}

} // namespace Tools
