/*
 * Computes the normals and tangent frames of indexed triangle meshes and packs the result into an
 * HgmWriter. Vertices and triangles gathered in the two public vectors may be merged, scaled and
 * moved, and their normals rebuilt from the faces, before the vertex streams are written. The
 * packing step takes the normals as they stand, so they must be final by then. Per-vertex results
 * are sums over the triangles that share a vertex, which makes shared vertices smooth and
 * duplicated ones sharp.
 */
#include "Mesh.h"

#include <cmath>

namespace Tools {

namespace {

std::array<float, 3> Sub(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

std::array<float, 3> Cross(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Sums that cancel out have no direction; the fallback replaces them and avoids a division by
// zero.
void Normalize(std::array<float, 3>& v, const std::array<float, 3>& fallback)
{
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 1e-12f) {
        v[0] /= l, v[1] /= l, v[2] /= l;
    } else {
        v = fallback;
    }
}

} // namespace

void MeshBuilder::RecomputeNormals()
{
    for (MeshVertex& v : vertices) {
        v.normal = {0, 0, 0};
    }
    // Writing t + 2 < size, rather than subtracting from the unsigned size, keeps an empty list
    // from wrapping around.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        MeshVertex& a = vertices[indices[t]];
        MeshVertex& b = vertices[indices[t + 1]];
        MeshVertex& c = vertices[indices[t + 2]];
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // large faces weigh more in the sum.
        const std::array<float, 3> n = Cross(Sub(b.position, a.position), Sub(c.position, a.position));
        for (MeshVertex* v : {&a, &b, &c}) {
            for (int k = 0; k < 3; ++k) {
                v->normal[k] += n[k];
            }
        }
    }
    for (MeshVertex& v : vertices) {
        Normalize(v.normal, {0, 0, 1});
    }
}

void MeshBuilder::Transform(const std::array<float, 3>& scale, const std::array<float, 3>& offset)
{
    for (MeshVertex& v : vertices) {
        for (int k = 0; k < 3; ++k) {
            v.position[k] = v.position[k] * scale[k] + offset[k];
            // Normals take the inverse scale to stay perpendicular: stretching x by 2 turns (0.71,
            // 0.71, 0) into (0.45, 0.89, 0) once normalised.
            v.normal[k] /= scale[k];
        }
        Normalize(v.normal, {0, 0, 1});
    }
}

void MeshBuilder::Append(const MeshBuilder& other)
{
    // Taken before the insertion: with 4 vertices already here, the other mesh's index 0 becomes
    // 4.
    const uint32_t base = uint32_t(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (uint32_t i : other.indices) {
        indices.push_back(base + i);
    }
}

HgmWriter MeshBuilder::Build() const
{
    // Tangent frames from the texture coordinates, per triangle, summed per vertex.
    std::vector<std::array<float, 3>> tangents(vertices.size(), {0, 0, 0}), binormals(vertices.size(), {0, 0, 0});
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const MeshVertex& a = vertices[indices[t]];
        const MeshVertex& b = vertices[indices[t + 1]];
        const MeshVertex& c = vertices[indices[t + 2]];
        const std::array<float, 3> e1 = Sub(b.position, a.position), e2 = Sub(c.position, a.position);
        const float du1 = b.uv[0] - a.uv[0], dv1 = b.uv[1] - a.uv[1], du2 = c.uv[0] - a.uv[0], dv2 = c.uv[1] - a.uv[1];
        // Near zero, the triangle covers no area in texture space and gives no direction, so it is
        // left out of the sums.
        const float det = du1 * dv2 - du2 * dv1;
        if (std::fabs(det) < 1e-12f) {
            continue;
        }
        const float r = 1 / det;
        for (uint32_t i : {indices[t], indices[t + 1], indices[t + 2]}) {
            for (int k = 0; k < 3; ++k) {
                // Solves e1 = T du1 + B dv1 and e2 = T du2 + B dv2. With uv steps (1, 0) and (0,
                // 1), T is e1 and B is e2.
                tangents[i][k] += (e1[k] * dv2 - e2[k] * dv1) * r;
                binormals[i][k] += (e2[k] * du1 - e1[k] * du2) * r;
            }
        }
    }
    std::vector<float> positions, normals, uvs, ts, bs;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const MeshVertex& v = vertices[i];
        positions.insert(positions.end(), v.position.begin(), v.position.end());
        normals.insert(normals.end(), v.normal.begin(), v.normal.end());
        uvs.insert(uvs.end(), v.uv.begin(), v.uv.end());
        // Gram-Schmidt against the normal, so the frame stays orthogonal.
        std::array<float, 3> tangent = tangents[i];
        const float d = tangent[0] * v.normal[0] + tangent[1] * v.normal[1] + tangent[2] * v.normal[2];
        for (int k = 0; k < 3; ++k) {
            tangent[k] -= v.normal[k] * d;
        }
        // The fallback axis avoids one parallel to the normal: a normal along x gets y.
        Normalize(tangent, std::fabs(v.normal[0]) < 0.9f ? std::array<float, 3>{1, 0, 0} : std::array<float, 3>{0, 1, 0});
        std::array<float, 3> binormal = Cross(v.normal, tangent);
        const std::array<float, 3>& given = binormals[i];
        // Mirrored texture coordinates need the binormal on the other side; the summed one decides
        // the sign.
        if (binormal[0] * given[0] + binormal[1] * given[1] + binormal[2] * given[2] < 0) {
            binormal = {-binormal[0], -binormal[1], -binormal[2]};
        }
        ts.insert(ts.end(), tangent.begin(), tangent.end());
        bs.insert(bs.end(), binormal.begin(), binormal.end());
    }
    HgmWriter w(101);
    w.AddFloatStream("POSITION", 3, positions);
    w.AddFloatStream("NORMAL", 3, normals);
    w.AddFloatStream("TEXCOORD0", 2, uvs);
    w.AddFloatStream("TEXTANGENT", 3, ts);
    w.AddFloatStream("TEXBINORMAL", 3, bs);
    w.SetIndices(indices, true);
    return w;
}

} // namespace Tools
