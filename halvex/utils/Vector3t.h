/*
 * Three-component vector arithmetic that returns new values, apart from Normalize, which changes
 * the vector itself and does the work for Normalized on a copy.
 */
#pragma once

#include <cmath>

namespace Halvex {
namespace Utils {

template <class T> struct Vector3t {
    T x, y, z;

    Vector3t() : x(0), y(0), z(0) {}
    Vector3t(T x, T y, T z) : x(x), y(y), z(z) {}

    Vector3t operator-(const Vector3t& o) const { return Vector3t(x - o.x, y - o.y, z - o.z); }
    Vector3t operator+(const Vector3t& o) const { return Vector3t(x + o.x, y + o.y, z + o.z); }
    Vector3t operator*(T s) const { return Vector3t(x * s, y * s, z * s); }
    bool operator==(const Vector3t& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector3t& o) const { return !(*this == o); }

    // Order matters: X cross Y gives +Z, Y cross X gives -Z, and parallel vectors give zero.
    Vector3t Cross(const Vector3t& b) const
    {
        return Vector3t(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
    }
    T Dot(const Vector3t& b) const { return x * b.x + y * b.y + z * b.z; }
    T Length() const { return (T)std::sqrt(x * x + y * y + z * z); }

    // In place; a zero vector is the caller's concern.
    void Normalize()
    {
        // T must be a floating-point type here: with integers this is 0 for a length above 1.
        T inverse = 1 / Length();
        x *= inverse;
        y *= inverse;
        z *= inverse;
    }
    Vector3t Normalized() const
    {
        Vector3t v = *this;
        v.Normalize();
        return v;
    }
};

} // namespace Utils
} // namespace Halvex
