#pragma once

#include "Asset.h"
#include "halvex/graphics/Device.h"
#include "halvex/utils/Array.h"

namespace Halvex {
namespace Utils {
namespace Assets {

// A mesh ready to draw with one call: one vertex buffer per attribute stream,
// an index buffer, an input layout and its sub-meshes. Owns its device objects.
class Geometry : public Asset {
public:
    struct SubMesh {
        int32_t firstIndex = 0;
        int32_t indexCount = 0;
        int32_t firstVertex = 0;
        int32_t vertexCount = 0;
        int32_t primitive = Graphics::PrimitiveTypeTriangleList;
        bool operator==(const SubMesh& o) const { return firstIndex == o.firstIndex && indexCount == o.indexCount; }
    };

    explicit Geometry(Graphics::Device* device) : device(device) {}
    ~Geometry() override;
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    int GetType() override { return AssetGeometry; }

    void Draw();
    // The components of one vertex's attribute, as floats (bytes and shorts as unsigned integers).
    void GetVertexAttribute(int vertex, int attributeIndex, float* out);
    void CalcBoundingValues(int attributeIndex, float* min, float* max);

    Graphics::Device* device;
    Array<Graphics::VertexBuffer*> vertexBuffers;
    Array<SubMesh> subMeshes;
    Graphics::InputLayout* inputLayout = nullptr;
    Graphics::IndexBuffer* indexBuffer = nullptr;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    Array<float> scales;
    Array<float> biases;
    String name;

private:
    // The element of the attribute, or false when the geometry has none.
    bool FindElement(int attributeIndex, Graphics::InputElement* element);
};

// What a mesh can be looked up in by name (the scenes meshes are embedded in).
class MeshContainer {
public:
    virtual ~MeshContainer() {}
    // Null when there is no mesh of that name.
    virtual Geometry* FindMesh(const String& name) = 0;
};

} // namespace Assets
} // namespace Utils
} // namespace Halvex
