/*
 * Builds a Geometry from an HGM mesh, versions 100 and 101, or fetches a mesh by name from a
 * scene. The name form opens the file and passes it to the stream form, which reads header, vertex
 * streams, primitive type and indices in file order and uploads each block to device buffers.
 * Block sizes are checked against the bytes left before memory is allocated, and indices against
 * the vertex count before they are uploaded. Skip walks the same layout without building anything,
 * so a change to the format has to be made in both.
 */
#include "HGMLoader.h"

#include "BinaryReader.h"
#include "halvex/assets/Geometry.h"
#include "halvex/assets/Proxy.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/Ref.h"
#include "halvex/utils/UtilsException.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

using namespace Graphics;

namespace {

// Maps a semantic name, matched exactly, to its attribute index. The counter belongs to the caller
// and starts at 0 for each mesh, so the first unknown name gets 15 and the second 14.
int AttributeIndex(const String& semantic, int* unknownCount)
{
    if (semantic == "POSITION") {
        return 0;
    }
    if (semantic == "NORMAL") {
        return 2;
    }
    if (semantic == "COLOR") {
        return 3;
    }
    if (semantic == "TEXCOORD" || semantic == "TEXCOORD0") {
        return 8;
    }
    // TEXCOORD1 gives 9 and TEXCOORD7 gives 15; the plain name and TEXCOORD0 were both handled
    // above as 8.
    for (int i = 1; i <= 7; ++i) {
        if (semantic == String("TEXCOORD") + String((int32_t)i)) {
            return 8 + i;
        }
    }
    if (semantic == "TEXTANGENT") {
        return 12;
    }
    if (semantic == "TEXBINORMAL") {
        return 13;
    }
    // Unknown names count down from the last index, in file order.
    return 15 - (*unknownCount)++;
}

// The flag comes from the proxy, not from the file, and applies to vertex and index buffers alike.
// Without it buffers are static; an unknown value throws instead of falling back.
BufferMode ModeFromFlag(Proxy* proxy)
{
    if (!proxy->HasFlag("BufferMode")) {
        return BufferModeStatic;
    }
    const String mode = proxy->GetFlag("BufferMode");
    if (mode == "static") {
        return BufferModeStatic;
    }
    if (mode == "dynamic") {
        return BufferModeDynamic;
    }
    if (mode == "volatile") {
        return BufferModeVolatile;
    }
    throw UtilsException(String("Unsupported Buffer Mode: ") + mode);
}

} // namespace

Asset* HGMLoader::Load(int type, const String& name, Proxy* proxy)
{
    if (type != AssetGeometry) {
        return nullptr;
    }
    // For "a.hsg:body" the colon is at 5, so the scene is "a.hsg" and the mesh name takes 10 - 5 -
    // 1 = 4 characters, "body".
    const int colon = name.IndexOf(':', 0);
    if (colon >= 0) {
        const String sceneName = name.SubString(0, colon);
        const String meshName = name.SubString(colon + 1, name.Length() - colon - 1);
        // The cast yields null when the loaded asset is not a MeshContainer, so that case ends in
        // the same exception as a missing mesh.
        MeshContainer* scene = dynamic_cast<MeshContainer*>(proxy->Load(AssetScene, sceneName, nullptr));
        Geometry* mesh = scene ? scene->FindMesh(meshName) : nullptr;
        if (!mesh) {
            throw UtilsException(String("Mesh not found in HSG-file: ") + meshName);
        }
        // The proxy's record of this request holds a reference of its own.
        mesh->AddRef();
        return mesh;
    }
    Ref<InputStream> stream(proxy->OpenFile(name));
    return Load(type, stream.operator->(), name, proxy);
}

Asset* HGMLoader::Load(int type, InputStream* stream, const String& name, Proxy* proxy)
{
    if (type != AssetGeometry) {
        return nullptr;
    }
    BinaryReader in(stream, "Truncated HGM file");
    char magic[6];
    // Tested first so that a file shorter than the magic counts as an unsupported format, not as a
    // truncated one.
    if (in.Left() < 6) {
        throw Exception("Unsupported Format");
    }
    in.Bytes(magic, 6);
    int version;
    if (!std::memcmp(magic, "HGM100", 6)) {
        version = 100;
    } else if (!std::memcmp(magic, "HGM101", 6)) {
        version = 101;
    } else {
        throw Exception("Unsupported Format");
    }
    const BufferMode mode = ModeFromFlag(proxy);

    // Held in a Ref until Take at the end, so that a throw below releases the half-built mesh.
    Ref<Geometry> geometry(new Geometry(proxy->GetDevice()));
    geometry->vertexCount = in.Int();
    const int32_t streamCount = in.Int();
    if (geometry->vertexCount < 0 || streamCount < 0) {
        throw Exception("Truncated HGM file");
    }
    // An empty mesh has nothing to draw or bound; the device layout holds 16 streams.
    if (geometry->vertexCount == 0) {
        throw Exception("HGM mesh has no vertices");
    }
    if (streamCount > 16) {
        throw Exception("HGM mesh has more than 16 vertex streams");
    }
    std::vector<InputElement> elements;
    int unknownCount = 0;
    for (int s = 0; s < streamCount; ++s) {
        const String semantic = in.Text();
        // Only version 101 stores a data type and a remap per stream; for version 100 these
        // defaults stand.
        String dataType = "float", remap = "none";
        float scale = 1, bias = 0;
        if (version == 101) {
            dataType = in.Text();
            remap = in.Text();
            if (remap == "scale_and_bias") {
                scale = in.Float();
                bias = in.Float();
            } else if (remap != "normalize" && remap != "none") {
                throw UtilsException(String("Unsupported Remap Type: ") + remap);
            }
        }
        const int32_t components = in.Int();
        int elementSize, dataTypeValue;
        if (dataType == "float") {
            elementSize = 4;
            dataTypeValue = DataTypeFloat32;
        } else if (dataType == "short") {
            elementSize = 2;
            dataTypeValue = DataTypeInt16;
        } else if (dataType == "byte") {
            elementSize = 1;
            dataTypeValue = DataTypeInt8;
        } else {
            throw UtilsException(String("Unsupported Data Type: ") + dataType);
        }
        if (components < 1 || components > 4) {
            throw Exception("Truncated HGM file");
        }
        // Worked out in 64 bits because the product can pass the int range: 200,000,000 vertices
        // of 4 floats make 3,200,000,000 bytes. Comparing it with the bytes left before the vector
        // is made keeps a damaged count from causing a huge allocation.
        const int64_t bytes = int64_t(geometry->vertexCount) * components * elementSize;
        if (bytes > in.Left()) {
            throw Exception("Truncated HGM file");
        }
        std::vector<unsigned char> data(bytes > 0 ? size_t(bytes) : 1);
        in.Bytes(data.data(), bytes);
        VertexBuffer* buffer =
            proxy->GetDevice()->CreateVertexBuffer(mode, (int)bytes, components * elementSize);
        geometry->vertexBuffers.Add(buffer);
        if (bytes > 0) {
            buffer->SetData(data.data(), 0, (int)bytes);
        }
        geometry->scales.Add(scale);
        geometry->biases.Add(bias);
        // Each attribute has a stream to itself, and s ties the element to its buffer.
        // AttributeIndex must run once per stream, as it advances the counter for unknown names.
        elements.push_back(InputElement{AttributeIndex(semantic, &unknownCount), s, components, 0, dataTypeValue,
                                        remap == "normalize" ? 1 : 0});
    }
    geometry->inputLayout = proxy->GetDevice()->CreateInputLayout(elements.data(), streamCount);

    const String primitiveText = in.Text();
    int primitive;
    if (primitiveText == "lines") {
        primitive = PrimitiveTypeLineList;
    } else if (primitiveText == "triangles") {
        primitive = PrimitiveTypeTriangleList;
    } else {
        throw UtilsException(String("Unsupported Primitive Type: ") + primitiveText);
    }
    int indexSize = 4;
    IndexType indexType = IndexType32;
    if (version == 101) {
        const String indexText = in.Text();
        if (indexText == "int16") {
            indexSize = 2;
            indexType = IndexType16;
        } else if (indexText != "int32") {
            throw UtilsException(String("Unsupported Index Type: ") + indexText);
        }
    }
    geometry->indexCount = in.Int();
    const int64_t indexBytes = int64_t(geometry->indexCount) * indexSize;
    if (geometry->indexCount < 0 || indexBytes > in.Left()) {
        throw Exception("Truncated HGM file");
    }
    // A mesh may have no indices; the one spare byte then keeps the pointer passed to Bytes valid.
    std::vector<unsigned char> indices(indexBytes > 0 ? size_t(indexBytes) : 1);
    in.Bytes(indices.data(), indexBytes);
    // Drawing, and the effects that walk a mesh's triangles, index the
    // vertex streams with these: one past the end would read or write outside.
    for (int32_t i = 0; i < geometry->indexCount; ++i) {
        uint32_t index;
        if (indexSize == 2) {
            // 16-bit indices are put together low byte first: bytes 0x34 0x12 give 0x1234, or
            // 4660.
            index = uint32_t(indices[size_t(i) * 2]) | uint32_t(indices[size_t(i) * 2 + 1]) << 8;
        } else {
            std::memcpy(&index, &indices[size_t(i) * 4], 4);
        }
        // The vertex count is at least 1 here, so the cast to unsigned keeps its value. With 100
        // vertices, 99 passes and 100 throws.
        if (index >= uint32_t(geometry->vertexCount)) {
            char text[64];
            std::snprintf(text, sizeof text, "HGM index out of range: %u of %d vertices", index,
                          int(geometry->vertexCount));
            throw UtilsException(text);
        }
    }
    geometry->indexBuffer = proxy->GetDevice()->CreateIndexBuffer(mode, (int)indexBytes, indexType);
    if (indexBytes > 0) {
        geometry->indexBuffer->SetData(indices.data(), 0, (int)indexBytes);
    }

    Geometry::SubMesh mesh;
    mesh.indexCount = geometry->indexCount;
    mesh.vertexCount = geometry->vertexCount;
    mesh.primitive = primitive;
    geometry->subMeshes.Add(mesh);
    return geometry.Take();
}

// Reads the counts and texts that decide block sizes and steps over the rest. Field order must
// match the stream form of Load, or the scene reader carries on from the wrong position.
void HGMLoader::Skip(InputStream* stream)
{
    BinaryReader in(stream, "Truncated HGM file");
    char magic[6];
    in.Bytes(magic, 6);
    const bool v101 = !std::memcmp(magic, "HGM101", 6);
    if (!v101 && std::memcmp(magic, "HGM100", 6)) {
        throw Exception("Unsupported Format");
    }
    const int32_t vertexCount = in.Int();
    const int32_t streamCount = in.Int();
    if (vertexCount < 0 || streamCount < 0 || streamCount > 16) {
        throw Exception("Truncated HGM file");
    }
    for (int s = 0; s < streamCount; ++s) {
        in.Text();  // semantic
        int elementSize = 4;
        if (v101) {
            const String dataType = in.Text();
            elementSize = dataType == "short" ? 2 : dataType == "byte" ? 1 : 4;
            // The remap text has to be read whatever it says; only scale_and_bias is followed by
            // two 4-byte floats.
            if (in.Text() == "scale_and_bias") {
                in.Skip(8);
            }
        }
        const int32_t components = in.Int();
        if (components < 1 || components > 4) {
            throw Exception("Truncated HGM file");
        }
        in.Skip(int64_t(vertexCount) * components * elementSize);
    }
    in.Text();  // primitive
    // For version 100 the && stops before in.Text(), as that version has no index type text to
    // read.
    const int indexSize = v101 && in.Text() == "int16" ? 2 : 4;
    in.Skip(int64_t(in.Int()) * indexSize);
}

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
