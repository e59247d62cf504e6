/*
 * Small helpers for the effects that turn vectors, rebuild mesh normals, check a vertex stream's
 * layout and draw random floats. None of them calls another. RequireFloat3Stream belongs before a
 * stream is locked, because RecomputeNormals tests neither its indices nor the size of its arrays.
 */
#include "EffectMath.h"

#include "torvu/render/LayerUtils.h"
#include "halvex/assets/Geometry.h"
#include "halvex/utils/UtilsException.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace Parvo {

Vec3 RotateAxis(const Vec3& v, float a, const Vec3& axis)
{
    Vec3 n = axis;
    n.Normalize();
    const float x = n.x, y = n.y, z = n.z;
    const float c = std::cos(a), s = std::sin(a), t = 1 - c;
    // The rotation matrix written out, valid only for a unit axis. A quarter turn about z takes
    // (1, 0, 0) to (0, -1, 0).
    Vec3 r((c + x * x * t) * v.x + (x * y * t + z * s) * v.y + (x * z * t - y * s) * v.z,
           (x * y * t - z * s) * v.x + (c + y * y * t) * v.y + (y * z * t + x * s) * v.z,
           (x * z * t + y * s) * v.x + (y * z * t - x * s) * v.y + (c + z * z * t) * v.z);
    const float length = v.Length(), rl = r.Length();
    // Rescaling removes the rounding error in the length; a zero vector is returned as it is,
    // without dividing by zero.
    if (rl > 0) {
        r = r * (length / rl);
    }
    return r;
}

void RecomputeNormals(float* normals, const float* positions, const int32_t* indices, int indexCount, int vertexCount)
{
    for (int i = 0; i < vertexCount * 3; ++i) {
        normals[i] = 0;
    }
    // Leftover indices are ignored: 7 of them make two triangles.
    for (int t = 0; t + 2 < indexCount; t += 3) {
        const int i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        const Vec3 p0(positions[i0 * 3], positions[i0 * 3 + 1], positions[i0 * 3 + 2]);
        const Vec3 p1(positions[i1 * 3], positions[i1 * 3 + 1], positions[i1 * 3 + 2]);
        const Vec3 p2(positions[i2 * 3], positions[i2 * 3 + 1], positions[i2 * 3 + 2]);
        const Vec3 n = (p1 - p0).Cross(p2 - p0);
        for (int i : {i0, i1, i2}) {
            normals[i * 3] += n.x, normals[i * 3 + 1] += n.y, normals[i * 3 + 2] += n.z;
        }
    }
    for (int i = 0; i < vertexCount; ++i) {
        float* n = normals + i * 3;
        const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A vertex only on degenerate triangles has no direction: it keeps zero.
        if (l > 0) {
            n[0] /= l, n[1] /= l, n[2] /= l;
        }
    }
}

void RequireFloat3Stream(Halvex::Utils::Assets::Geometry* geometry, int stream, const char* what)
{
    // The stream number is tested before it is used as an index. Ten vertices need 120 bytes; a
    // larger buffer passes.
    if (stream >= geometry->vertexBuffers.Count() || geometry->vertexBuffers[stream]->GetStride() != 12 ||
        geometry->vertexBuffers[stream]->GetSize() < geometry->vertexCount * 12) {
        throw Halvex::Utils::UtilsException(Halvex::Utils::String(what) + ": stream " +
                                            Halvex::Utils::String((int32_t)stream) +
                                            " must hold three floats per vertex");
    }
}

float Random01() { return Torvu::Random() / 32767.0f; }

} // namespace Parvo
