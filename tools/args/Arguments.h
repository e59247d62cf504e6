#pragma once

// Readers for the tools' command-line values. Each takes the whole text or
// nothing: "abc", "" and "5s" are refused rather than read as 0 or 5, and
// so are values that no frame time or size can be (infinity, NaN, sizes
// that overflow an int).

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace Tools {

// A finite number of seconds (or any finite float).
inline bool ParseFinite(const char* text, float* out)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || *end || errno == ERANGE || !std::isfinite(value)) {
        return false;
    }
    *out = float(value);
    return std::isfinite(*out);
}

// A whole number from low to high.
// The OpenGL device's shading language, as --shading names it: "glsl" or
// "cg"; false for anything else.
inline bool ParseShading(const char* text, bool* glsl)
{
    const std::string name = text;
    if (name != "glsl" && name != "cg") {
        return false;
    }
    *glsl = name == "glsl";
    return true;
}

inline bool ParseInt(const char* text, long low, long high, int* out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end || errno == ERANGE || value < low || value > high) {
        return false;
    }
    *out = int(value);
    return true;
}

// WIDTHxHEIGHT, each from low to high.
inline bool ParseSize(const char* text, long low, long high, int* width, int* height)
{
    char* end = nullptr;
    errno = 0;
    const long w = std::strtol(text, &end, 10);
    if (end == text || *end != 'x' || errno == ERANGE || w < low || w > high) {
        return false;
    }
    const char* rest = end + 1;
    const long h = std::strtol(rest, &end, 10);
    if (end == rest || *end || errno == ERANGE || h < low || h > high) {
        return false;
    }
    *width = int(w);
    *height = int(h);
    return true;
}

// The size of a window or frame the show's programs take: 16x16 to 7680x4320.
inline bool ParseFrameSize(const char* text, int* width, int* height)
{
    int w, h;
    if (!ParseSize(text, 16, 7680, &w, &h) || h > 4320) {
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

} // namespace Tools
