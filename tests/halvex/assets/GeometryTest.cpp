/*
 * Builds small HGM meshes in memory with HgmWriter, stores the bytes in a map-backed file system,
 * loads them through a Proxy and checks the resulting Geometry or the exact failure text. The
 * fixture shares one file map, one recording device and one proxy within a test, and a file's
 * bytes must be in the map before the proxy is asked for its name. The device logs the calls made
 * on it, so tests clear the log just before the step they examine. The last test drives GeoStream
 * directly on a recording device, with no files or proxy involved.
 */
#include "halvex/assets/Geometry.h"
#include "halvex/assets/Proxy.h"
#include "halvex/utils/Exception.h"
#include "halvex/render/GeoStream.h"
#include "tests/support/MapFileSystem.h"
#include "halvex/graphics/null/RecordingDevice.h"
#include "tools/hgm/HgmWriter.h"

#include "tests/support/Expect.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Halvex::Utils;
using namespace Halvex::Utils::Assets;
using Halvex::Exception;
using Tools::HgmWriter;

namespace {

std::string Str(const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); }

// Splits a value into its low byte and then its high byte, so 60000 (0xEA60) becomes 0x60, 0xEA
// whatever the byte order of the host.
std::vector<unsigned char> Shorts(std::initializer_list<uint16_t> values)
{
    std::vector<unsigned char> out;
    for (uint16_t v : values) {
        out.push_back(v & 0xFF);
        out.push_back(v >> 8);
    }
    return out;
}

// A triangle: positions, and whatever extra streams a test adds.
HgmWriter Triangle(int version = 101)
{
    HgmWriter w(version);
    // Three vertices: (0,0,0), (1,0,-2) and (0,3,5). The bounding box checks rely on these
    // numbers: lowest z is -2, highest y is 3 and highest z is 5.
    w.AddFloatStream("POSITION", 3, {0, 0, 0, 1, 0, -2, 0, 3, 5});
    // False asks for 32-bit indices and true for 16-bit ones. A test may call SetIndices again on
    // the returned writer, which replaces these three.
    w.SetIndices({0, 1, 2}, false);
    return w;
}

class GeometryTest : public ::testing::Test {
protected:
    GeometryTest() : files(new Testing::MapFileSystem), device(new Halvex::Graphics::RecordingDevice),
                     proxy(files, device, nullptr, nullptr)
    {
    }
    ~GeometryTest() override
    {
        // This body runs before the proxy member is destroyed, so the fixture's own references are
        // given up while the proxy still exists.
        files->Release();
        device->Release();
    }

    std::string Failure(const std::string& name) { return Testing::LoadFailure(proxy, AssetGeometry, name); }

    // GetElements fills the array and returns how many entries it used, which sets the size of the
    // copy. Sixteen slots are enough because the loader refuses a mesh with more streams than
    // that.
    std::vector<Halvex::Graphics::InputElement> Elements(Geometry* g)
    {
        Halvex::Graphics::InputElement e[16];
        int n = g->inputLayout->GetElements(16, e);
        return std::vector<Halvex::Graphics::InputElement>(e, e + n);
    }

    // The order of declaration matters: members are constructed in this order, and proxy takes
    // files and device as constructor arguments.
    Testing::MapFileSystem* files;
    Halvex::Graphics::RecordingDevice* device;
    Proxy proxy;
};

} // namespace

TEST_F(GeometryTest, VersionsStreamsAndAttributeIndices)
{
    HgmWriter old = Triangle(100);
    old.AddFloatStream("NORMAL", 3, {0, 0, 1, 0, 0, 1, 0, 0, 1});
    files->files["old.hgm"] = Str(old.Build());

    HgmWriter packed = Triangle();
    HgmWriter::Stream shorts;
    shorts.semantic = "TEXCOORD4";
    shorts.dataType = "short";
    shorts.remap = "normalize";
    shorts.components = 2;
    // Six shorts make three vertices of two components, so vertex 1 is (60000, 4). 60000 does not
    // fit in a signed 16-bit value, so reading it back unchanged shows that the data is treated as
    // unsigned.
    shorts.data = Shorts({1, 2, 60000, 4, 5, 6});
    packed.AddStream(shorts);
    // The copy keeps the type, remap and component count, and its name leads to the same attribute
    // index as TEXCOORD4. Its data is all nines, so a lookup that picked this stream would be
    // noticed.
    HgmWriter::Stream tangent = shorts;
    tangent.semantic = "TEXTANGENT";
    tangent.data = Shorts({9, 9, 9, 9, 9, 9});
    packed.AddStream(tangent);
    HgmWriter::Stream bytes;
    bytes.semantic = "Wind";
    bytes.dataType = "byte";
    bytes.remap = "scale_and_bias";
    bytes.scale = 0.5f;
    bytes.bias = -1;
    bytes.components = 1;
    bytes.data = {7, 200, 255};
    packed.AddStream(bytes);
    HgmWriter::Stream other = bytes;
    other.semantic = "Heat";
    other.remap = "none";
    packed.AddStream(other);
    packed.SetIndices({2, 1, 0}, true);
    files->files["packed.hgm"] = Str(packed.Build());

    Geometry* g100 = proxy.LoadGeometry("old.hgm", nullptr);
    ASSERT_EQ(g100->vertexBuffers.Count(), 2);
    EXPECT_EQ(g100->indexBuffer->GetIndexType(), Halvex::Graphics::IndexType32);
    EXPECT_EQ(g100->scales[1], 1.0f);
    EXPECT_EQ(Elements(g100)[1].attributeIndex, 2);
    EXPECT_EQ(Elements(g100)[1].normalize, 0);

    Geometry* g = proxy.LoadGeometry("packed.hgm", nullptr);
    const std::vector<Halvex::Graphics::InputElement> e = Elements(g);
    ASSERT_EQ(e.size(), 5u);
    // In stream order: POSITION is 0, TEXCOORD4 and TEXTANGENT are both 12, and the two free-form
    // names are given indices from the top down, Wind 15 and then Heat 14.
    const int indices[5] = {0, 12, 12, 15, 14};
    // Floats are expected as type 4, shorts as 2 and bytes as 0.
    const int types[5] = {4, 2, 2, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(e[i].attributeIndex, indices[i]) << i;
        EXPECT_EQ(e[i].stream, i);
        EXPECT_EQ(e[i].type, types[i]) << i;
    }
    EXPECT_EQ(e[1].normalize, 1);
    // Scales and biases are indexed by stream, not by attribute index: stream 3 is Wind.
    EXPECT_EQ(g->scales[3], 0.5f);
    EXPECT_EQ(g->biases[3], -1.0f);
    EXPECT_EQ(g->indexBuffer->GetIndexType(), Halvex::Graphics::IndexType16);
    ASSERT_EQ(g->subMeshes.Count(), 1);
    EXPECT_EQ(g->subMeshes[0].indexCount, 3);
    EXPECT_EQ(g->subMeshes[0].vertexCount, 3);

    // The first of two streams at one index wins; values come back raw.
    float v[4];
    g->GetVertexAttribute(1, 12, v);
    EXPECT_EQ(v[0], 60000.0f);
    EXPECT_EQ(v[1], 4.0f);
    // Vertex 2 of Wind holds the byte 255. With scale 0.5 and bias -1 applied it would read 126.5,
    // so 255 shows that the remap is left to the user of the data.
    g->GetVertexAttribute(2, 15, v);
    EXPECT_EQ(v[0], 255.0f);
    float min[3], max[3];
    g->CalcBoundingValues(0, min, max);
    EXPECT_EQ(min[2], -2.0f);
    EXPECT_EQ(max[1], 3.0f);
    EXPECT_EQ(max[2], 5.0f);
    try {
        // No stream has attribute index 3, so the call must throw; the next line is reached only
        // if it does not.
        g->GetVertexAttribute(0, 3, v);
        ADD_FAILURE();
    } catch (const Exception& x) {
        EXPECT_STREQ(x.GetMessage(),
                     "Geometry::GetVertexAttribute(): the requested attribute does not exist in the geometry.");
    }
    try {
        g->CalcBoundingValues(3, min, max);
        ADD_FAILURE();
    } catch (const Exception& x) {
        EXPECT_STREQ(x.GetMessage(),
                     "Geometry::CalcBoundingValues(): the requested attribute does not exist in the geometry.");
    }
}

TEST_F(GeometryTest, DrawsAndHonoursTheBufferModeFlag)
{
    files->files["tri.hgm"] = Str(Triangle().Build());
    device->log.clear();
    Geometry* g = proxy.LoadGeometry("tri.hgm{$BufferMode=dynamic}", nullptr);
    // Comparing the whole log also proves the order, vertex buffer first, and that loading makes
    // no further logged calls.
    EXPECT_EQ(device->log, (std::vector<std::string>{"CreateVertexBuffer mode 1", "CreateIndexBuffer mode 1"}));
    Halvex::Graphics::Shader* vs = device->CreateShader(Halvex::Graphics::ShaderTypeVertex, false, "v", 0, "");
    // One shader object fills both program slots, so there is a single shader to delete at the
    // end.
    Halvex::Graphics::Program* program = device->CreateProgram(vs, vs);
    device->SetProgram(program);
    device->log.clear();
    g->Draw();
    EXPECT_EQ(device->log.back(), "DrawIndexed(0,3)");
    EXPECT_EQ(device->GetPrimitiveType(), Halvex::Graphics::PrimitiveTypeTriangleList);
    EXPECT_EQ(device->GetIndexBuffer(), g->indexBuffer);
    delete program;
    delete vs;
}

TEST_F(GeometryTest, BadFilesGiveClearErrors)
{
    HgmWriter lines = Triangle();
    lines.SetPrimitive("quads");
    HgmWriter index = Triangle();
    index.SetIndexTypeText("int8");
    HgmWriter remap = Triangle();
    HgmWriter::Stream s;
    s.semantic = "COLOR";
    s.remap = "gamma";
    s.components = 1;
    s.data = std::vector<unsigned char>(12, 0);
    remap.AddStream(s);
    HgmWriter type = Triangle();
    // The remap goes back to a valid value so that the data type is the only fault left; otherwise
    // the load could stop at gamma again.
    s.remap = "none";
    s.dataType = "double";
    type.AddStream(s);
    files->files["quads.hgm"] = Str(lines.Build());
    files->files["int8.hgm"] = Str(index.Build());
    files->files["gamma.hgm"] = Str(remap.Build());
    files->files["double.hgm"] = Str(type.Build());
    HgmWriter empty(101);
    empty.AddFloatStream("POSITION", 3, {});
    HgmWriter crowded = Triangle();
    // With the POSITION stream already there, sixteen more make seventeen, one over the limit.
    for (int i = 0; i < 16; ++i) {
        crowded.AddFloatStream("TEXCOORD0", 1, {0, 0, 0});
    }
    files->files["empty.hgm"] = Str(empty.Build());
    files->files["crowded.hgm"] = Str(crowded.Build());
    // Indices one past the last vertex, in both widths: drawing and the
    // effects that walk triangles would follow them out of the streams.
    HgmWriter past16 = Triangle();
    past16.SetIndices({0, 1, 3}, true);
    HgmWriter past32 = Triangle();
    // Read as a signed number this index would be -1 and pass a plain "less than 3" test. The
    // expected message prints 4294967295, so the comparison has to be unsigned.
    past32.SetIndices({0, 0xFFFFFFFFu, 2}, false);
    files->files["past16.hgm"] = Str(past16.Build());
    files->files["past32.hgm"] = Str(past32.Build());
    files->files["text.hgm"] = "HGM200 and so on";
    files->files["good.hgm"] = Str(Triangle().Build());
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"quads.hgm", "Unsupported Primitive Type: quads"},
        {"int8.hgm", "Unsupported Index Type: int8"},
        {"gamma.hgm", "Unsupported Remap Type: gamma"},
        {"double.hgm", "Unsupported Data Type: double"},
        {"empty.hgm", "HGM mesh has no vertices"},
        {"crowded.hgm", "HGM mesh has more than 16 vertex streams"},
        {"past16.hgm", "HGM index out of range: 3 of 3 vertices"},
        {"past32.hgm", "HGM index out of range: 4294967295 of 3 vertices"},
        {"text.hgm", "Unsupported Format"},
        {"missing.hgm", "Unsupported Format"},
        // The flag entry is also tried as a path prefix, which finds nothing.
        {"good.hgm{$BufferMode=fast}", "Unsupported Format\nHGMLoader: Unsupported Buffer Mode: fast"},
        {"scene.hsg:Cube", "The following asset could not be loaded: scene.hsg\nHSGLoader: Unsupported format/version\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Failure(c.name), std::string("The following asset could not be loaded: ") + c.name +
                                       "\nHGMLoader: " + c.message + "\n")
            << c.name;
    }

    // Every shorter copy of a good file is refused, none crashes.
    const std::string good = files->files["good.hgm"];
    // The loop stops one short of the full size, so the intact file is never among the cuts. A
    // separate name for each length keeps one load from being answered by an earlier one.
    for (size_t length = 0; length < good.size(); ++length) {
        const std::string name = "cut" + std::to_string(length) + ".hgm";
        files->files[name] = good.substr(0, length);
        const std::string message = Failure(name.c_str());
        // Which of the two refusals appears depends on where the cut falls, so either is accepted.
        EXPECT_TRUE(message.find("Truncated HGM file") != std::string::npos ||
                    message.find("Unsupported") != std::string::npos)
            << length << ": " << message;
    }
}

TEST(GeoStream, CapacityAndCurrentAttributes)
{
    Halvex::Graphics::RecordingDevice device;
    GeoStream* stream = new GeoStream(&device, 4);
    stream->Begin(Halvex::Graphics::PrimitiveTypeLineList);
    // Colour and texture coordinate are current state: set once here, they are copied into the
    // vertices that follow, as the check of vertex 3 shows.
    stream->Color(0.5f, 0.25f, 0);
    stream->TexCoord(1, 2);
    for (int i = 0; i < 4; ++i) {
        stream->Vertex(float(i), 0);
    }
    try {
        // The capacity is 4, so the fifth vertex throws, and the count afterwards must still be 4.
        stream->Vertex(9, 9);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.GetMessage(), "GeoStream Vertex Overflow");
    }
    EXPECT_EQ(stream->GetCount(), 4);
    // A vertex is a run of floats: position in 0 to 3, normal in 4 to 6, colour in 7 to 10 and
    // texture coordinate in 11 to 14. Components that were not passed, such as w, alpha and q, are
    // expected to be 1.
    const float* v = stream->GetVertex(3);
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[3], 1);    // w
    EXPECT_EQ(v[6], 1);    // normal z
    EXPECT_EQ(v[8], 0.25f);
    EXPECT_EQ(v[10], 1);   // alpha
    EXPECT_EQ(v[12], 2);   // t
    EXPECT_EQ(v[14], 1);   // q
    stream->Begin(Halvex::Graphics::PrimitiveTypeTriangleList);
    EXPECT_EQ(stream->GetCount(), 0);
    // An empty stream draws nothing (a lightning with every bolt off).
    device.log.clear();
    stream->End(true);
    for (const std::string& call : device.log) {
        EXPECT_EQ(call.find("Draw"), std::string::npos) << call;
    }
    stream->Release();
}
