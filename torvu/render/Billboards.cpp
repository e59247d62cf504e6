/*
 * Draws rotated, coloured and textured quads, farthest first. The billboards array is the source:
 * UpdateVertices writes four corners for each of the first drawCount entries, SortByDistance
 * writes their indices in drawing order, and Draw submits both buffers as they stand. After a
 * billboard moves, both have to run again before Draw; when only the eye moves, the sort is
 * enough.
 */
#include "Billboards.h"

#include "torvu/services/Services.h"
#include "halvex/addons/SuperShader.h"
#include "halvex/utils/Exception.h"

#include <cmath>
#include <cstring>

namespace Torvu {

using namespace Halvex::Graphics;

Billboards::Billboards(int capacity, int drawCount) : drawCount(drawCount)
{
    // Indices are 16-bit and a billboard takes four vertices: with 16384 billboards the last
    // vertex is 4 * 16383 + 3 = 65535, the highest such an index can name.
    if (capacity < 1 || capacity > maxCapacity || drawCount < 0 || drawCount > capacity) {
        throw Halvex::Exception("Billboards: capacity runs from 1 to 16384, the draw count to the capacity");
    }
    Device* device = Services::Current()->GetDevice();
    // Byte offsets: 12 bytes of position, 16 of colour, 8 of texture coordinates and 8 of corner
    // offset make 44, the 11 floats UpdateVertices writes per vertex.
    const InputElement elements[4] = {{0, 0, 3, 0, DataTypeFloat32, 0},
                                      {3, 0, 4, 12, DataTypeFloat32, 0},
                                      {8, 0, 2, 28, DataTypeFloat32, 0},
                                      {10, 0, 2, 36, DataTypeFloat32, 0}};
    inputLayout = device->CreateInputLayout(elements, 4);
    vertexBuffer = device->CreateVertexBuffer(BufferModeVolatile, capacity * 4 * vertexStride, vertexStride);
    indexBuffer = device->CreateIndexBuffer(BufferModeVolatile, capacity * 12, IndexType16);
    Billboard blank = {};
    for (int i = 0; i < capacity; ++i) {
        billboards.Add(blank);
    }
    const BBIndices none = {};
    for (int i = 0; i < capacity; ++i) {
        sorting.Add(none);
    }
}

Billboards::~Billboards()
{
    indexBuffer->Release();
    vertexBuffer->Release();
    inputLayout->Release();
}

// Turns the offset clockwise, with y up, by r radians: (1, 0) at a quarter turn becomes (0, -1).
// The result is scaled back to the original length, so rounding does not change the billboard's
// size.
void Billboards::RotateOffset(float* x, float* y, float r)
{
    const float length = std::sqrt(*x * *x + *y * *y);
    const float c = std::cos(r), s = std::sin(r);
    float nx = *x * c + *y * s;
    float ny = *y * c - *x * s;
    const float l = std::sqrt(nx * nx + ny * ny);
    // A billboard of zero size has offsets of zero length, which must not be divided by.
    if (l > 0) {
        nx *= length / l, ny *= length / l;
    }
    *x = nx, *y = ny;
}

void Billboards::UpdateVertices()
{
    if (drawCount == 0) {
        return;
    }
    float* v = static_cast<float*>(vertexBuffer->Lock(LockModeWriteOnly, 0, drawCount * 4 * vertexStride));
    for (int i = 0; i < drawCount; ++i) {
        const Billboard& b = billboards[i];
        // The first texture coordinate follows the corner's y and the second its x, so texture[0]
        // and texture[2] span the height, texture[1] and texture[3] the width.
        const float w = b.size[0] / 2, h = b.size[1] / 2;
        // Corner offsets and texture coordinates, in vertex order.
        const float corners[4][4] = {{-w, -h, b.texture[2], b.texture[3]},
                                     {w, -h, b.texture[2], b.texture[1]},
                                     {w, h, b.texture[0], b.texture[1]},
                                     {-w, h, b.texture[0], b.texture[3]}};
        for (const auto& c : corners) {
            float x = c[0], y = c[1];
            RotateOffset(&x, &y, b.rotation);
            std::memcpy(v, b.position, 12);
            std::memcpy(v + 3, b.color, 16);
            v[7] = c[2], v[8] = c[3];
            v[9] = x, v[10] = y;
            v += 11;
        }
    }
    vertexBuffer->Unlock();
}

namespace {

// Descending keys: the first element is the pivot, the greater ones go in
// front of it; the front part recurses, the back part loops.
void QuickSort(BBIndices* items, int count)
{
    while (count > 1) {
        std::swap(items[0], items[count - 1]);
        const float pivot = items[count - 1].key;
        int front = 0;
        for (int i = 0; i < count - 1; ++i) {
            if (items[i].key > pivot) {
                std::swap(items[i], items[front++]);
            }
        }
        // Puts the pivot between the greater keys and the rest. That is its final place, so
        // neither part includes it and both are shorter than the range.
        std::swap(items[front], items[count - 1]);
        QuickSort(items, front);
        items += front + 1;
        count -= front + 1;
    }
}

} // namespace

void Billboards::SortByDistance(float eyeX, float eyeY, float eyeZ)
{
    if (drawCount == 0) {
        return;
    }
    for (int i = 0; i < drawCount; ++i) {
        const Billboard& b = billboards[i];
        const float dx = eyeX - b.position[0], dy = eyeY - b.position[1], dz = eyeZ - b.position[2];
        const uint16_t q = uint16_t(4 * i);
        // Two triangles, corners 0-1-2 and 0-2-3: billboard 2 gets 8, 9, 10, 8, 10, 11. The
        // vertices stay where they are; only these groups of indices are sorted.
        sorting[i] = BBIndices{{q, uint16_t(q + 1), uint16_t(q + 2), q, uint16_t(q + 2), uint16_t(q + 3)},
                               std::sqrt(dx * dx + dy * dy + dz * dz)};
    }
    QuickSort(&sorting[0], drawCount);
    uint16_t* out = static_cast<uint16_t*>(indexBuffer->Lock(LockModeWriteOnly, 0, drawCount * 12));
    for (int i = 0; i < drawCount; ++i) {
        std::memcpy(out + 6 * i, sorting[i].indices, 12);
    }
    indexBuffer->Unlock();
}

void Billboards::Draw()
{
    Services* services = Services::Current();
    Halvex::AddOns::SuperShader* shader = services->GetSuperShader();
    shader->alphaRef = 0.8f;
    shader->transformMode = 1;
    shader->diffuseLight = false;
    shader->specularLight = false;
    shader->normalMap = nullptr;
    shader->Apply();
    Device* device = services->GetDevice();
    device->SetIndexBuffer(indexBuffer);
    device->SetVertexBuffer(0, vertexBuffer);
    device->SetPrimitiveType(PrimitiveTypeTriangleList);
    device->SetInputLayout(inputLayout);
    if (drawCount > 0) {
        device->DrawIndexed(0, drawCount * 6, 0, drawCount * 4);
    }
    // The shader object comes from Services and outlives this call, so the mode is put back; the
    // other settings stay as set above.
    shader->transformMode = 0;
}

} // namespace Torvu
