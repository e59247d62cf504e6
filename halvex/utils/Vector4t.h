#pragma once

namespace Halvex {
namespace Utils {

// Also an integer rectangle or a size-and-format key (T = int).
template <class T> struct Vector4t {
    T x, y, z, w;

    Vector4t() : x(0), y(0), z(0), w(0) {}
    Vector4t(T x, T y, T z, T w) : x(x), y(y), z(z), w(w) {}

    Vector4t operator+(const Vector4t& o) const { return Vector4t(x + o.x, y + o.y, z + o.z, w + o.w); }
    Vector4t operator-(const Vector4t& o) const { return Vector4t(x - o.x, y - o.y, z - o.z, w - o.w); }
    Vector4t operator*(T s) const { return Vector4t(x * s, y * s, z * s, w * s); }
    bool operator==(const Vector4t& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Vector4t& o) const { return !(*this == o); }
};

} // namespace Utils
} // namespace Halvex
