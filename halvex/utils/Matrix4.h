#pragma once

#include "Matrix3.h"
#include "Vector3t.h"
#include "Vector4t.h"

namespace Halvex {
namespace Utils {

// Sixteen floats row by row, used with row vectors: p' = p * M, translation in
// m[12..14], and A * B applies A first. Right-handed, the camera looking down
// -Z. Shader programs receive these 16 floats in this order.
struct Matrix4 {
    float m[16];

    Matrix4();  // the identity

    static Matrix4 Identity();
    static Matrix4 Translation(float x, float y, float z);
    static Matrix4 Scaling(float x, float y, float z);
    // Counter-clockwise looking from the axis tip towards the origin.
    static Matrix4 Rotation(float angleDegrees, float x, float y, float z);
    static Matrix4 LookAtMatrix(const Vector3t<float>& eye, const Vector3t<float>& target, const Vector3t<float>& up);
    // symmetricDepth: clip depth -1..1 (OpenGL), else 0..1 (Direct3D 9).
    static Matrix4 PerspectiveMatrix(bool symmetricDepth, float fovYDegrees, float aspect, float nearPlane,
                                     float farPlane);

    Matrix4 operator*(const Matrix4& b) const;
    bool operator==(const Matrix4& b) const;

    // In place; false and unchanged when the matrix is singular.
    bool Inverse();
    void Transpose();
    Matrix3 Upper3x3() const;
    // w taken as 1, no division.
    Vector3t<float> TransformPoint(const Vector3t<float>& p) const;
};

Vector4t<float> operator*(const Vector4t<float>& v, const Matrix4& m);

// The system's pi: a 32-bit float constant, as the angles were authored with it.
const float pi = 3.141592f;

} // namespace Utils
} // namespace Halvex
