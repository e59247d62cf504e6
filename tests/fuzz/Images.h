#pragma once

// Small images for the targets whose input names images rather than holds one.

#include "tests/support/PngFile.h"

#include <string>

namespace Fuzz {

inline std::string GreyPng(int size)
{
    std::vector<std::string> rows(size, std::string(size, '\x80'));
    return Testing::Png(size, size, PNG_COLOR_TYPE_GRAY, 8, rows);
}

} // namespace Fuzz
