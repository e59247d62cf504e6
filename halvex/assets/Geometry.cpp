/*
 * Draws an indexed mesh and reads its vertex data back as floats. Draw binds the buffers and the
 * layout once, then issues one indexed call per sub-mesh. On the reading side CalcBoundingValues
 * goes through GetVertexAttribute, and both use FindElement to turn an attribute index into its
 * stream, offset and component type. The layout's stream numbers index vertexBuffers, so the order
 * of that array has to match the layout.
 */
#include "Geometry.h"

#include "halvex/utils/UtilsException.h"

#include <cstdint>
#include <cstring>

namespace Halvex {
namespace Utils {
namespace Assets {

using namespace Graphics;

Geometry::~Geometry()
{
    for (int i = 0; i < vertexBuffers.Count(); ++i) {
        delete vertexBuffers[i];
    }
    delete inputLayout;
    delete indexBuffer;
}

void Geometry::Draw()
{
    device->SetIndexBuffer(indexBuffer);
    device->SetInputLayout(inputLayout);
    for (int i = 0; i < vertexBuffers.Count(); ++i) {
        device->SetVertexBuffer(i, vertexBuffers[i]);
    }
    for (int i = 0; i < subMeshes.Count(); ++i) {
        const SubMesh& m = subMeshes[i];
        device->SetPrimitiveType(PrimitiveType(m.primitive));
        device->DrawIndexed(m.firstIndex, m.indexCount, m.firstVertex, m.vertexCount);
    }
}

bool Geometry::FindElement(int attributeIndex, InputElement* element)
{
    // At most 16 elements are asked for. Without an input layout the count is 0 and the lookup
    // simply fails.
    InputElement elements[16];
    const int count = inputLayout ? inputLayout->GetElements(16, elements) : 0;
    for (int i = 0; i < count; ++i) {
        if (elements[i].attributeIndex == attributeIndex) {
            *element = elements[i];
            return true;
        }
    }
    return false;
}

void Geometry::GetVertexAttribute(int vertex, int attributeIndex, float* out)
{
    InputElement e;
    if (!FindElement(attributeIndex, &e)) {
        throw UtilsException(
            "Geometry::GetVertexAttribute(): the requested attribute does not exist in the geometry.");
    }
    // The component size is settled before the lock, so an unknown type throws while the buffer is
    // still unlocked.
    int size;
    switch (e.type) {
    case DataTypeInt8: size = 1; break;
    case DataTypeInt16: size = 2; break;
    case DataTypeFloat32: size = 4; break;
    default: throw UtilsException("Geometry::GetVertexAttribute(): Unknown component type");
    }
    VertexBuffer* buffer = vertexBuffers[e.stream];
    // With a stride of 32 and an offset of 12, vertex 3 starts at 3 * 32 + 12 = 108.
    const int position = vertex * buffer->GetStride() + e.offset;
    const unsigned char* p =
        static_cast<const unsigned char*>(buffer->Lock(LockModeReadOnly, position, e.componentCount * size));
    for (int c = 0; c < e.componentCount; ++c) {
        const unsigned char* v = p + c * size;
        if (size == 1) {
            out[c] = float(v[0]);
        } else if (size == 2) {
            uint16_t s;
            // Copied bytewise because the attribute need not be aligned for its type.
            std::memcpy(&s, v, 2);
            out[c] = float(s);
        } else {
            std::memcpy(&out[c], v, 4);
        }
    }
    buffer->Unlock();
}

void Geometry::CalcBoundingValues(int attributeIndex, float* min, float* max)
{
    InputElement e;
    if (!FindElement(attributeIndex, &e)) {
        throw UtilsException(
            "Geometry::CalcBoundingValues(): the requested attribute does not exist in the geometry.");
    }
    // Holds four components, the most an attribute may have here. Vertex 0 seeds both bounds, so
    // the geometry needs at least one vertex.
    float value[4];
    GetVertexAttribute(0, attributeIndex, value);
    for (int c = 0; c < e.componentCount; ++c) {
        min[c] = max[c] = value[c];
    }
    for (int v = 1; v < vertexCount; ++v) {
        GetVertexAttribute(v, attributeIndex, value);
        for (int c = 0; c < e.componentCount; ++c) {
            if (value[c] < min[c]) {
                min[c] = value[c];
            }
            if (value[c] > max[c]) {
                max[c] = value[c];
            }
        }
    }
}

} // namespace Assets
} // namespace Utils
} // namespace Halvex
