/*
 * Samples a sphere on a grid of (stacks + 1) rows by (slices + 1) columns, row 0 at the north
 * pole, and hands the arrays to an HgmWriter that the caller turns into bytes. Both counts are
 * divisors, so they must be at least 1.
 */
#include "Shapes.h"

#include <cmath>

namespace Tools {

HgmWriter Sphere(float radius, int slices, int stacks)
{
    const float pi = 3.14159265f;
    std::vector<float> positions, normals, uvs, tangents, binormals;
    for (int j = 0; j <= stacks; ++j) {
        const float v = float(j) / stacks;
        const float theta = v * pi;
        // Runs to i == slices: the last column repeats the first one's positions with u = 1, so
        // the texture does not run backwards across the seam.
        for (int i = 0; i <= slices; ++i) {
            const float u = float(i) / slices;
            const float phi = u * 2 * pi;
            const float n[3] = {std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi)};
            positions.insert(positions.end(), {n[0] * radius, n[1] * radius, n[2] * radius});
            normals.insert(normals.end(), {n[0], n[1], n[2]});
            uvs.insert(uvs.end(), {u, 1 - v});  // the image's top at the north pole
            // d/du and d/dv of the surface, normalised (the poles get a fixed frame).
            tangents.insert(tangents.end(), {std::cos(phi), 0, -std::sin(phi)});
            binormals.insert(binormals.end(),
                             {std::cos(theta) * std::sin(phi), -std::sin(theta), std::cos(theta) * std::cos(phi)});
        }
    }
    std::vector<uint32_t> indices;
    for (int j = 0; j < stacks; ++j) {
        for (int i = 0; i < slices; ++i) {
            // With 4 slices the first cell has a = 0 and b = 5, giving triangles (0, 5, 1) and (1,
            // 5, 6), counter-clockwise seen from outside.
            const uint32_t a = j * (slices + 1) + i, b = a + slices + 1;
            indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    HgmWriter w(101);
    w.AddFloatStream("POSITION", 3, positions);
    w.AddFloatStream("NORMAL", 3, normals);
    w.AddFloatStream("TEXCOORD0", 2, uvs);
    w.AddFloatStream("TEXTANGENT", 3, tangents);
    w.AddFloatStream("TEXBINORMAL", 3, binormals);
    w.SetIndices(indices, positions.size() / 3 <= 65535);
    return w;
}

} // namespace Tools
