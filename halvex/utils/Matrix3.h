#pragma once

namespace Halvex {
namespace Utils {

// Nine floats, row by row: the upper-left 3x3 of a Matrix4.
struct Matrix3 {
    float m[9];
};

} // namespace Utils
} // namespace Halvex
