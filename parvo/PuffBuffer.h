#pragma once

#include "halvex/graphics/Device.h"
#include "halvex/utils/Ref.h"
#include "halvex/utils/Vector3t.h"

#include <vector>

namespace Parvo {

// n puffs, each a quad of four vertices (puff index, corner, position, and
// one float left 0) and six indices. The vertices are uploaded once; the
// index order is sorted on the CPU and uploaded when its owner says.
class PuffBuffer {
public:
    struct Vertex {
        int16_t puff;
        int16_t corner;
        float position[3];
        float extra;
    };
    static_assert(sizeof(Vertex) == 20, "the puff vertex is 20 bytes");

    PuffBuffer(int count, const std::vector<Halvex::Utils::Vector3t<float>>& positions);
    PuffBuffer(const PuffBuffer&) = delete;
    PuffBuffer& operator=(const PuffBuffer&) = delete;

    // Orders the puffs' index groups by distance from eye, nearest first.
    void SortByDistance(const Halvex::Utils::Vector3t<float>& eye);
    void UploadIndices();
    void Draw();

    int count;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;  // six per puff, in drawing order
    Halvex::Ref<Halvex::Graphics::VertexBuffer> vertexBuffer;
    Halvex::Ref<Halvex::Graphics::IndexBuffer> indexBuffer;

private:
    std::vector<float> keys;  // per index group, reused by the sort
};

} // namespace Parvo
