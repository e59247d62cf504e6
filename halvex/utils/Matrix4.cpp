/*
 * Builds and combines 4x4 transforms for row vectors. The factories start from the identity that
 * the constructor writes and overwrite only the entries they need, except the projection, which
 * clears it first. Products read left to right, so the view matrix is a translation times a
 * rotation. Inversion and transposition change the matrix itself, while the other operations
 * return new values.
 */
#include "Matrix4.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace Halvex {
namespace Utils {

Matrix4::Matrix4()
{
    std::memset(m, 0, sizeof m);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

Matrix4 Matrix4::Identity() { return Matrix4(); }

Matrix4 Matrix4::Translation(float x, float y, float z)
{
    Matrix4 r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Matrix4 Matrix4::Scaling(float x, float y, float z)
{
    Matrix4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

Matrix4 Matrix4::Rotation(float angleDegrees, float x, float y, float z)
{
    float lengthSquared = x * x + y * y + z * z;
    // An axis within 1e-7 of unit squared length is used as given. The axis must not be zero,
    // since its length is the divisor.
    if (std::fabs(lengthSquared - 1.0f) > 1e-7f) {
        float length = std::sqrt(lengthSquared);
        x /= length;
        y /= length;
        z /= length;
    }
    float a = angleDegrees / 180.0f * pi;
    float c = std::cos(a), s = std::sin(a), t = 1.0f - c;
    Matrix4 r;
    // For 90 degrees about +Z, m[0] is about 0 and m[1] is 1, so (1, 0, 0) turns into (0, 1, 0).
    r.m[0] = c + x * x * t;
    r.m[1] = x * y * t + z * s;
    r.m[2] = x * z * t - y * s;
    r.m[4] = x * y * t - z * s;
    r.m[5] = c + y * y * t;
    r.m[6] = y * z * t + x * s;
    r.m[8] = x * z * t + y * s;
    r.m[9] = y * z * t - x * s;
    r.m[10] = c + z * z * t;
    return r;
}

Matrix4 Matrix4::LookAtMatrix(const Vector3t<float>& eye, const Vector3t<float>& target, const Vector3t<float>& up)
{
    Vector3t<float> f = (target - eye).Normalized();
    // With f = (0, 0, -1) and up = (0, 1, 0), s is (1, 0, 0) and u is (0, 1, 0). If up is not
    // perpendicular to f, both products come out shorter than 1, hence the normalizing below; up
    // must not be parallel to f.
    Vector3t<float> s = f.Cross(up);
    Vector3t<float> u = s.Cross(f);
    u.Normalize();
    s.Normalize();
    Matrix4 rotation;
    rotation.m[0] = s.x;
    rotation.m[4] = s.y;
    rotation.m[8] = s.z;
    rotation.m[1] = u.x;
    rotation.m[5] = u.y;
    rotation.m[9] = u.z;
    rotation.m[2] = -f.x;
    rotation.m[6] = -f.y;
    rotation.m[10] = -f.z;
    // Moving the eye to the origin has to come first; the other order would turn the scene before
    // the offset is applied.
    return Translation(-eye.x, -eye.y, -eye.z) * rotation;
}

Matrix4 Matrix4::PerspectiveMatrix(bool symmetricDepth, float fovYDegrees, float aspect, float nearPlane, float farPlane)
{
    float g = 1.0f / std::tan(fovYDegrees / 180.0f * pi / 2.0f);
    Matrix4 r;
    // The identity's ones must go: m[15] has to be 0 so that, with m[11] = -1, the resulting w is
    // exactly -z.
    std::memset(r.m, 0, sizeof r.m);
    r.m[0] = g / aspect;
    r.m[5] = g;
    r.m[11] = -1.0f;
    if (symmetricDepth) {
        // With planes 1 and 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1 = -1, and z = -3
        // gives 3 / 3 = 1.
        r.m[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
        r.m[14] = -2.0f * nearPlane * farPlane / (farPlane - nearPlane);
    } else {
        // With planes 1 and 3 both terms are -1.5: z = -1 gives 0 / 1 = 0, and z = -3 gives 3 / 3
        // = 1.
        r.m[10] = farPlane / (nearPlane - farPlane);
        r.m[14] = nearPlane * farPlane / (nearPlane - farPlane);
    }
    return r;
}

Matrix4 Matrix4::operator*(const Matrix4& b) const
{
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += m[row * 4 + k] * b.m[k * 4 + col];
            }
            r.m[row * 4 + col] = sum;
        }
    }
    return r;
}

// Compares bits, not values: 0.0 and -0.0 differ, and a NaN equals one with the same bits.
bool Matrix4::operator==(const Matrix4& b) const { return std::memcmp(m, b.m, sizeof m) == 0; }

// Gauss-Jordan elimination: the row steps that turn a into the identity turn inv into the inverse.
// Both are local copies, so m stays untouched until success is certain.
bool Matrix4::Inverse()
{
    float a[16], inv[16];
    std::memcpy(a, m, sizeof a);
    Matrix4 identity;
    std::memcpy(inv, identity.m, sizeof inv);
    for (int s = 0; s < 4; ++s) {
        // Only an exact zero pivot makes a row swap; there is no other pivoting.
        if (a[s * 4 + s] == 0.0f) {
            // Rows above s are already reduced, so only lower ones can supply a pivot.
            int p = s + 1;
            while (p < 4 && a[p * 4 + s] == 0.0f) {
                ++p;
            }
            if (p == 4) {
                return false;
            }
            for (int c = 0; c < 4; ++c) {
                std::swap(a[s * 4 + c], a[p * 4 + c]);
                std::swap(inv[s * 4 + c], inv[p * 4 + c]);
            }
        }
        // Kept aside because the loop overwrites the pivot's own entry, and later columns still
        // need the old value.
        const float pivot = a[s * 4 + s];
        for (int c = 0; c < 4; ++c) {
            a[s * 4 + c] /= pivot;
            inv[s * 4 + c] /= pivot;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == s) {
                continue;
            }
            const float factor = a[r * 4 + s];
            for (int c = 0; c < 4; ++c) {
                a[r * 4 + c] -= factor * a[s * 4 + c];
                inv[r * 4 + c] -= factor * inv[s * 4 + c];
            }
        }
    }
    std::memcpy(m, inv, sizeof m);
    return true;
}

void Matrix4::Transpose()
{
    for (int r = 0; r < 4; ++r) {
        // Starting right of the diagonal visits each pair once; a second visit would swap it back.
        for (int c = r + 1; c < 4; ++c) {
            std::swap(m[r * 4 + c], m[c * 4 + r]);
        }
    }
}

Matrix3 Matrix4::Upper3x3() const
{
    return Matrix3{{m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]}};
}

Vector3t<float> Matrix4::TransformPoint(const Vector3t<float>& p) const
{
    return Vector3t<float>(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                           m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// Keeps w for the caller to divide by; an input w of 0 leaves out the translation.
Vector4t<float> operator*(const Vector4t<float>& v, const Matrix4& a)
{
    const float* m = a.m;
    return Vector4t<float>(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                           m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                           m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
                           m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w);
}

} // namespace Utils
} // namespace Halvex
