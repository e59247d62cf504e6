#pragma once

// Helpers several effects share.

#include "halvex/utils/Vector3t.h"

#include <cstdint>

namespace Halvex {
namespace Utils {
namespace Assets {
class Geometry;
}
} // namespace Utils
} // namespace Halvex

namespace Parvo {

using Vec3 = Halvex::Utils::Vector3t<float>;

// Turns v by a radians about axis (the opposite sense to Matrix4::Rotation),
// keeping v's length exactly.
Vec3 RotateAxis(const Vec3& v, float a, const Vec3& axis);

// Smooth normals of an indexed triangle mesh: face normals (unnormalised, so
// bigger faces weigh more) summed on their vertices, then normalised.
// positions and normals hold three floats per vertex.
void RecomputeNormals(float* normals, const float* positions, const int32_t* indices, int indexCount, int vertexCount);

// Throws unless the mesh has a stream `stream` of three floats per vertex:
// effects lock streams as packed vec3 arrays, and a scene file that does
// not match would have them read and write past the buffer.
void RequireFloat3Stream(Halvex::Utils::Assets::Geometry* geometry, int stream, const char* what);

// Random() / 32767: the effects' random numbers, 0..1.
float Random01();

} // namespace Parvo
