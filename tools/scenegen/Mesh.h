#pragma once

// Triangle meshes built from parametric shapes, for the scene generator.

#include "tools/hgm/HgmWriter.h"

#include <array>
#include <vector>

namespace Tools {

struct MeshVertex {
    std::array<float, 3> position;
    std::array<float, 3> normal;
    std::array<float, 2> uv;
};

class MeshBuilder {
public:
    int Vertex(const MeshVertex& v)
    {
        vertices.push_back(v);
        return int(vertices.size()) - 1;
    }
    void Triangle(int a, int b, int c) { indices.insert(indices.end(), {uint32_t(a), uint32_t(b), uint32_t(c)}); }
    // A grid of (columns + 1) x (rows + 1) vertices from f(u, v), u and v in 0..1,
    // joined into quads (counter-clockwise seen from the side the normals face).
    template <class F> void Surface(int columns, int rows, F f)
    {
        const int base = int(vertices.size());
        for (int j = 0; j <= rows; ++j) {
            for (int i = 0; i <= columns; ++i) {
                Vertex(f(float(i) / columns, float(j) / rows));
            }
        }
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < columns; ++i) {
                const int a = base + j * (columns + 1) + i, b = a + columns + 1;
                Triangle(a, b, a + 1);
                Triangle(a + 1, b, b + 1);
            }
        }
    }
    // Normals from the faces (smooth over shared vertices).
    void RecomputeNormals();
    void Transform(const std::array<float, 3>& scale, const std::array<float, 3>& offset);
    void Append(const MeshBuilder& other);
    // POSITION, NORMAL, TEXCOORD0, TEXTANGENT, TEXBINORMAL; 16-bit indices.
    HgmWriter Build() const;

    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
};

} // namespace Tools
