/*
 * A pair of values of one type, zero by default and compared exactly, without any tolerance.
 */
#pragma once

namespace Halvex {
namespace Utils {

template <class T> struct Vector2t {
    T x, y;

    Vector2t() : x(0), y(0) {}
    Vector2t(T x, T y) : x(x), y(y) {}

    bool operator==(const Vector2t& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2t& o) const { return !(*this == o); }
};

} // namespace Utils
} // namespace Halvex
