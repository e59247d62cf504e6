#pragma once

#include "halvex/utils/Vector4t.h"
#include "halvex/graphics/Device.h"

namespace Halvex {
namespace Utils {

// Immediate-mode geometry: vertices appended one by one on the CPU with the
// current normal, colour and texture coordinate, then uploaded and drawn in
// one call. Fixed capacity; owns its device buffer and layout.
class GeoStream : public Object {
public:
    static const int vertexSize = 60;  // position 4, normal 3, colour 4, texcoord 4 floats

    GeoStream(Graphics::Device* device, int capacity);
    ~GeoStream() override;
    GeoStream(const GeoStream&) = delete;
    GeoStream& operator=(const GeoStream&) = delete;

    void Begin(Graphics::PrimitiveType primitive);
    // Throws "GeoStream Vertex Overflow" when full.
    void Vertex(float x, float y) { Vertex(x, y, 0, 1); }
    void Vertex(float x, float y, float z) { Vertex(x, y, z, 1); }
    void Vertex(float x, float y, float z, float w);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b) { Color(r, g, b, 1); }
    void Color(float r, float g, float b, float a);
    void Color(const Vector4t<float>& c) { Color(c.x, c.y, c.z, c.w); }
    void TexCoord(float s, float t) { TexCoord(s, t, 0, 1); }
    void TexCoord(float s, float t, float r) { TexCoord(s, t, r, 1); }
    void TexCoord(float s, float t, float r, float q);
    void TexCoord(const Vector4t<float>& c) { TexCoord(c.x, c.y, c.z, c.w); }
    void End(bool draw);
    void Draw();

    int GetCount() const { return count; }
    int GetCapacity() const { return capacity; }
    // The floats of vertex i (15 of them).
    const float* GetVertex(int i) const { return vertices + i * (vertexSize / 4); }

private:
    float* vertices;
    int capacity;
    int count = 0;
    float normal[3] = {0, 0, 1};
    float color[4] = {1, 1, 1, 1};
    float texCoord[4] = {0, 0, 0, 1};
    Graphics::Device* device;
    Graphics::PrimitiveType primitive = Graphics::PrimitiveTypeTriangleList;
    Graphics::VertexBuffer* buffer;
    Graphics::InputLayout* layout;
};

} // namespace Utils
} // namespace Halvex
