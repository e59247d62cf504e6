/*
 * Collects vertices in a CPU array, then uploads the filled part and draws it. Begin empties the
 * array and sets the primitive type, Vertex copies in the current normal, colour and texture
 * coordinate, and End uploads. Those three attributes last across Begin until changed. Draw can be
 * called again to repeat what the last End uploaded, so End must come before it.
 */
#include "GeoStream.h"

#include "halvex/utils/Exception.h"

#include <cstring>

namespace Halvex {
namespace Utils {

using namespace Graphics;

GeoStream::GeoStream(Device* device, int capacity)
    : vertices(new float[size_t(capacity) * (vertexSize / 4)]()), capacity(capacity), device(device),
      buffer(nullptr), layout(nullptr)
{
    try {
        buffer = device->CreateVertexBuffer(BufferModeVolatile, capacity * vertexSize, vertexSize);
        // Byte offsets follow the float order in Vertex: 4 floats end at 16, 3 more at 28, 4 more
        // at 44, and the last 4 at vertexSize, 60.
        const InputElement elements[4] = {{0, 0, 4, 0, DataTypeFloat32, 0},
                                          {2, 0, 3, 16, DataTypeFloat32, 0},
                                          {3, 0, 4, 28, DataTypeFloat32, 0},
                                          {8, 0, 4, 44, DataTypeFloat32, 0}};
        layout = device->CreateInputLayout(elements, 4);
    } catch (...) {
        // The destructor does not run when the constructor throws. The buffer is still null if its
        // own creation failed, and deleting null does nothing.
        delete buffer;
        delete[] vertices;
        throw;
    }
}

GeoStream::~GeoStream()
{
    delete layout;
    delete buffer;
    delete[] vertices;
}

void GeoStream::Begin(PrimitiveType p)
{
    primitive = p;
    count = 0;
}

void GeoStream::Vertex(float x, float y, float z, float w)
{
    if (count >= capacity) {
        throw Exception("GeoStream Vertex Overflow");
    }
    float* v = vertices + count * (vertexSize / 4);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
    std::memcpy(v + 4, normal, sizeof normal);
    std::memcpy(v + 7, color, sizeof color);
    std::memcpy(v + 11, texCoord, sizeof texCoord);
    ++count;
}

void GeoStream::Normal(float x, float y, float z)
{
    normal[0] = x;
    normal[1] = y;
    normal[2] = z;
}

void GeoStream::Color(float r, float g, float b, float a)
{
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void GeoStream::TexCoord(float s, float t, float r, float q)
{
    texCoord[0] = s;
    texCoord[1] = t;
    texCoord[2] = r;
    texCoord[3] = q;
}

void GeoStream::End(bool draw)
{
    if (count > 0) {
        buffer->SetData(vertices, 0, count * vertexSize);
    }
    if (draw) {
        Draw();
    }
}

void GeoStream::Draw()
{
    // Nothing to draw (every lightning bolt off, an empty text): a draw of
    // zero vertices is an error on some devices and work for nothing on all.
    if (count == 0) {
        return;
    }
    device->SetVertexBuffer(0, buffer);
    device->SetPrimitiveType(primitive);
    device->SetInputLayout(layout);
    device->Draw(0, count);
}

} // namespace Utils
} // namespace Halvex
