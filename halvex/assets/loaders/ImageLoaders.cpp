// The image decoders, in sections:
//   png    libpng, reading from the stream, with the transformations to 8-bit RGB(A)
//   jpeg   libjpeg, reading the whole stream from memory
// Both keep C++ objects out of the functions that libraries long-jump through.

#include "ImageLoaders.h"

#include "halvex/assets/Bitmap2D.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/UtilsException.h"

#include <png.h>
// libjpeg's header needs the standard types declared first.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

namespace {

// Neither decoder takes pictures beyond this edge: a corrupt header must not
// make the loader allocate gigabytes.
const unsigned maxEdge = 16384;

// Turns a decoded buffer of 3 bytes a pixel into 4, alpha 255; frees the input.
unsigned char* Widen(unsigned char* rgb, size_t pixels)
{
    unsigned char* rgba = new unsigned char[pixels * 4];
    for (size_t i = 0; i < pixels; ++i) {
        rgba[4 * i] = rgb[3 * i];
        rgba[4 * i + 1] = rgb[3 * i + 1];
        rgba[4 * i + 2] = rgb[3 * i + 2];
        rgba[4 * i + 3] = 255;
    }
    delete[] rgb;
    return rgba;
}

// ---------------------------------------------------------------- png

enum Outcome { Decoded, NotDecodable, UnsupportedFormat };

struct PngResult {
    unsigned char* pixels = nullptr;
    png_bytep* rows = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 0;
    char reason[160] = {};  // libpng's words for why it stopped
};

void ReadFromStream(png_structp png, png_bytep data, png_size_t length)
{
    InputStream* stream = static_cast<InputStream*>(png_get_io_ptr(png));
    const int before = stream->Tell();
    stream->Read(data, 1, (int)length);
    if (size_t(stream->Tell() - before) != length) {
        png_error(png, "the file ends early");
    }
}

void IgnoreWarning(png_structp, png_const_charp) {}

// The caller turns every libpng error into its own message, with libpng's
// reason kept for it; nothing is printed.
void QuietError(png_structp png, png_const_charp message)
{
    PngResult* r = static_cast<PngResult*>(png_get_error_ptr(png));
    if (r && message) {
        std::snprintf(r->reason, sizeof(r->reason), "%s", message);
    }
    png_longjmp(png, 1);
}

Outcome DecodePng(InputStream* stream, PngResult* r)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r, QuietError, IgnoreWarning);
    if (!png) {
        return NotDecodable;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        delete[] r->rows;
        delete[] r->pixels;
        r->rows = nullptr;
        r->pixels = nullptr;
        return NotDecodable;
    }
    png_set_user_limits(png, maxEdge, maxEdge);
    png_set_read_fn(png, stream, ReadFromStream);
    png_read_info(png, info);

    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    } else if (bitDepth < 8) {
        png_set_packing(png);
    }
    png_read_update_info(png, info);

    const int finalType = png_get_color_type(png, info);
    if (finalType != PNG_COLOR_TYPE_RGB && finalType != PNG_COLOR_TYPE_RGB_ALPHA) {
        png_destroy_read_struct(&png, &info, nullptr);
        return UnsupportedFormat;
    }
    r->width = png_get_image_width(png, info);
    r->height = png_get_image_height(png, info);
    r->channels = png_get_channels(png, info);
    const size_t rowBytes = size_t(r->width) * r->channels;
    r->pixels = new unsigned char[rowBytes * r->height];
    r->rows = new png_bytep[r->height];
    // File row y goes to buffer row height - 1 - y: the bitmap starts at the bottom.
    for (png_uint_32 y = 0; y < r->height; ++y) {
        r->rows[y] = r->pixels + rowBytes * (r->height - 1 - y);
    }
    png_read_image(png, r->rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    delete[] r->rows;
    r->rows = nullptr;
    return Decoded;
}

// ---------------------------------------------------------------- jpeg

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr) {}

// The whole file in memory; past its end the decoder is fed an end-of-image marker.
const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
boolean FillInput(j_decompress_ptr info)
{
    info->src->next_input_byte = endOfImage;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}
void SkipInput(j_decompress_ptr info, long count)
{
    while (count > long(info->src->bytes_in_buffer)) {
        count -= long(info->src->bytes_in_buffer);
        FillInput(info);
    }
    if (count > 0) {
        info->src->next_input_byte += count;
        info->src->bytes_in_buffer -= size_t(count);
    }
}
void TerminateSource(j_decompress_ptr) {}

struct JpegResult {
    unsigned char* pixels = nullptr;
    unsigned width = 0;
    unsigned height = 0;
};

Outcome DecodeJpeg(const unsigned char* file, size_t size, JpegResult* r)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegErrorExit;
    errors.manager.output_message = JpegQuiet;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        delete[] r->pixels;
        r->pixels = nullptr;
        return NotDecodable;
    }
    jpeg_create_decompress(&info);
    jpeg_source_mgr source;
    source.init_source = InitSource;
    source.fill_input_buffer = FillInput;
    source.skip_input_data = SkipInput;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = TerminateSource;
    source.next_input_byte = file;
    source.bytes_in_buffer = size;
    info.src = &source;

    jpeg_read_header(&info, TRUE);
    if (info.num_components != 3 || info.image_width > maxEdge || info.image_height > maxEdge) {
        jpeg_destroy_decompress(&info);
        return info.num_components != 3 ? UnsupportedFormat : NotDecodable;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    r->width = info.output_width;
    r->height = info.output_height;
    const size_t rowBytes = size_t(r->width) * 3;
    r->pixels = new unsigned char[rowBytes * r->height];
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = r->pixels + rowBytes * (r->height - 1 - info.output_scanline);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return Decoded;
}

} // namespace

Asset* PNGLoader::Load(int type, InputStream* stream, const String& name, Proxy* proxy)
{
    if (type != AssetBitmap2D) {
        return nullptr;
    }
    const int start = stream->Tell();
    PngResult r;
    switch (DecodePng(stream, &r)) {
    case NotDecodable:
        stream->Seek(0, start);
        // libpng's own word for a bad signature is the same as ours, and an
        // empty stream is a file that is not there (its file system says so).
        if (r.reason[0] && std::strcmp(r.reason, "Not a PNG file") != 0 && stream->GetSize() > start) {
            throw UtilsException(String("Not a PNG file (") + r.reason + ")");
        }
        throw Exception("Not a PNG file");
    case UnsupportedFormat: stream->Seek(0, start); throw Exception("Unsupported PNG pixel format");
    case Decoded: break;
    }
    unsigned char* pixels = r.channels == 3 ? Widen(r.pixels, size_t(r.width) * r.height) : r.pixels;
    return new Bitmap2D((int32_t)r.width, (int32_t)r.height, Graphics::PixelFormatR8G8B8A8, pixels);
}

Asset* JPEGLoader::Load(int type, InputStream* stream, const String& name, Proxy* proxy)
{
    if (type != AssetBitmap2D) {
        return nullptr;
    }
    const int start = stream->Tell();
    const int size = stream->GetSize();
    unsigned char* file = new unsigned char[size > 0 ? size : 1];
    stream->Read(file, 1, size);
    JpegResult r;
    const Outcome outcome = DecodeJpeg(file, size > 0 ? size_t(size) : 0, &r);
    delete[] file;
    switch (outcome) {
    case NotDecodable: stream->Seek(0, start); throw Exception("Not a JPG file");
    case UnsupportedFormat: stream->Seek(0, start); return nullptr;
    case Decoded: break;
    }
    return new Bitmap2D((int32_t)r.width, (int32_t)r.height, Graphics::PixelFormatR8G8B8A8,
                        Widen(r.pixels, size_t(r.width) * r.height));
}

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
