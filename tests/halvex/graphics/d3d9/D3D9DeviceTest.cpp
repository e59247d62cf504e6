// The Direct3D 9 device under Wine: creation, translation tables, HLSL
// programs and their parameters, and pixels read back from the device.

#include "halvex/graphics/d3d9/D3D9Device.h"
#include "halvex/graphics/d3d9/D3D9Shading.h"
#include "halvex/graphics/d3d9/D3D9Translations.h"
#include "halvex/platform/Win32Window.h"
#include "halvex/utils/Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Halvex;
using namespace Halvex::Graphics;
using namespace Halvex::Graphics::D3D9;

namespace {

// The vertex stage the drawing tests share: it hands uv through and adds offset to the clip-space
// position. The addition covers all four components, so an offset with a non-zero w would also
// scale the quad through the divide by w; the tests that set it keep w at 0.
const char* const vertexSource = R"(
float4 offset;
struct Out { float4 position : POSITION; float2 uv : TEXCOORD0; };
Out vsMain(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    Out o;
    o.position = position + offset;
    o.uv = uv;
    return o;
}
)";

// A flat colour that ignores uv. It names offset as well, multiplied by zero so that the picture
// doesn't depend on it, and declares it after colour; ProgramsListConstantsOnceInStageOrder uses
// this to see one constant shared by two stages, listed in an order that isn't the pixel source's
// own.
const char* const colourSource = R"(
float4 colour;
float4 offset;
float4 psMain() : COLOR { return colour + 0 * offset; }
)";

// Returns the texel as it is sampled, so the colour read back from the target shows the order in
// which the channels were uploaded.
const char* const textureSource = R"(
sampler2D image;
float4 psMain(float2 uv : TEXCOORD0) : COLOR { return tex2D(image, uv); }
)";

// Runs a check and gives the exception's message and code, or "" when none.
std::string Failure(const std::function<void()>& run, int* code = nullptr)
{
    // Only Halvex exceptions are turned into text; another type passes through and fails the test
    // by itself. CallException is caught directly in the one test that needs more than message and
    // code.
    try {
        run();
    } catch (const Exception& e) {
        // The code is written only when something was thrown. Callers start it at -1 so that a
        // check that didn't throw can't pass with a code left from before; where one variable
        // serves several checks, the message comparison has to catch that case.
        if (code) {
            *code = e.GetCode();
        }
        return e.GetMessage();
    }
    return "";
}

// Gives each test its own window and device, and keeps the objects its helpers make in members.
// Ownership is split: TearDown releases the rasterizer state, the device and the window, while a
// test releases its buffers, textures, layout and program itself, before TearDown lets go of the
// device.
class D3D9DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 64 x 64 size is assumed by every pixel position and by the ReadBackBuffer check
        // below: half the target is 32 pixels, and one clip-space unit is 32 pixels too. Changing
        // it means working those positions out again.
        window = new Win32Window(64, 64, "D3D9DeviceTest", true);
        device = new D3D9Device(window, DepthStencilFormatD24S8, 0, 0);
    }
    void TearDown() override
    {
        // Only tests that called Strip or Quad have a rasterizer state. It is unbound before its
        // release, so the device isn't left with a state that the test has given up.
        if (rasterizer) {
            device->SetRasterizerState(nullptr);
            rasterizer->Release();
        }
        // The device may be null here: the antialiasing test drops it before making another, and
        // if that construction throws, the test ends with no device.
        if (device) {
            device->Release();
        }
        // The window goes last because the device was made on it.
        window->Release();
    }

    // Compiles the shared vertex stage with the given pixel source and links the two. The shaders
    // stay in the fixture's members, since the caller holds them as well as the program; a second
    // call before ReleaseProgram would overwrite the first pair and lose them.
    Program* MakeProgram(const char* pixelSource)
    {
        vertex = device->CreateShader(ShaderTypeVertex, false, "vsMain", 0, vertexSource);
        pixel = device->CreateShader(ShaderTypePixel, false, "psMain", 0, pixelSource);
        return device->CreateProgram(vertex, pixel);
    }
    // Gives back the program and both shaders, so a test that builds its program by hand must have
    // stored its shaders in vertex and pixel first.
    void ReleaseProgram(Program* program)
    {
        program->Release();
        vertex->Release();
        pixel->Release();
    }

    // A triangle strip of floats, bound with its layout and drawn from both sides.
    template <size_t floats, size_t count>
    VertexBuffer* Strip(const float (&vertices)[floats], int stride, const InputElement (&elements)[count])
    {
        // The stride parameter counts floats, while the device takes bytes: Quad's 6 becomes 24.
        // The array is taken by reference so that sizeof gives the whole of it, 96 bytes for Quad;
        // through a pointer it would give the size of the pointer.
        VertexBuffer* buffer = device->CreateVertexBuffer(BufferModeStatic, sizeof(vertices), stride * sizeof(float));
        // Offset 0 and size 0 mean the whole buffer.
        buffer->SetData(vertices, 0, 0);
        // The layout is left in a member, but the test that called this has to release it. Only
        // the rasterizer state below is released in TearDown.
        layout = device->CreateInputLayout(elements, int(count));
        device->SetInputLayout(layout);
        device->SetVertexBuffer(0, buffer);
        device->SetPrimitiveType(PrimitiveTypeTriangleStrip);
        // A strip's triangles alternate their winding and the tests don't care which side faces
        // the viewer, so culling is off. Otherwise a missing picture could mean a culled triangle
        // as well as a broken shader or binding.
        RasterizerStateDesc both = {1.0f, 1.0f, FrontFaceCounterClockwise, CullFaceNone, false};
        // One strip a test: a second call would replace this pointer, and TearDown would release
        // only the later state.
        rasterizer = device->CreateRasterizerState(&both);
        device->SetRasterizerState(rasterizer);
        return buffer;
    }

    // A quad over the whole target with texture coordinates 0..1.
    VertexBuffer* Quad()
    {
        // Six floats a vertex: x, y, z, w, u, v. The order is bottom left, top left, bottom right,
        // top right, as a strip needs, and v is 1 at the bottom and 0 at the top, so the first row
        // of a texture lands on the top row of the target.
        const float vertices[] = {-1, -1, 0, 1, 0, 1, -1, 1, 0, 1, 0, 0, 1, -1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 0};
        // Attribute 0 is the position, four floats from byte 0; attribute 8 is the texture
        // coordinate, two floats from byte 16. That 8 reaches TEXCOORD0 through the default
        // semantic map, which a test below checks by itself.
        const InputElement elements[] = {{0, 0, 4, 0, DataTypeFloat32, 0}, {8, 0, 2, 16, DataTypeFloat32, 0}};
        return Strip(vertices, 6, elements);
    }

    // The back buffer's pixel at (x, y) as 0xAARRGGBB.
    unsigned Pixel(int x, int y)
    {
        IDirect3DDevice9* d3d = device->GetD3DDevice();
        IDirect3DSurface9* back = nullptr;
        d3d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DSURFACE_DESC desc;
        back->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        // GetRenderTargetData copies only into a system-memory surface of the target's own size
        // and format, so the copy takes all three from the back buffer's description. It also
        // refuses a multisampled target, which is why the antialiasing test reads through
        // ReadBackBuffer.
        d3d->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        d3d->GetRenderTargetData(back, copy);
        D3DLOCKED_RECT locked;
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        // Rows are Pitch bytes apart, which may be more than width * 4, so y steps by the pitch
        // and x by 4 bytes. This holds for a back buffer of 32 bits a pixel.
        const unsigned value =
            *reinterpret_cast<const unsigned*>(static_cast<const char*>(locked.pBits) + y * locked.Pitch + x * 4);
        copy->UnlockRect();
        copy->Release();
        // GetBackBuffer added a reference, and one left behind would keep the back buffer, and
        // with it the Direct3D device, alive past TearDown.
        back->Release();
        // The top byte is masked off, so expected values are written as 0xRRGGBB and say nothing
        // about alpha.
        return value & 0x00FFFFFF;
    }

    Win32Window* window = nullptr;
    D3D9Device* device = nullptr;
    Shader* vertex = nullptr;
    Shader* pixel = nullptr;
    InputLayout* layout = nullptr;
    RasterizerState* rasterizer = nullptr;
};

} // namespace

// Needs no device, as the translations are plain functions. Each table is walked by index, so the
// test fixes the numeric order of the enumerations as well as the result of each row; a value
// inserted in the middle of an enumeration shifts every row after it and fails here.
TEST(D3D9Translations, TablesAndTheirMessages)
{
    // Every row, in the order of the device's enumerations.
    const D3DBLEND blends[] = {D3DBLEND_ZERO,        D3DBLEND_ONE,          D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                               D3DBLEND_SRCCOLOR,    D3DBLEND_INVSRCCOLOR,  D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA,
                               D3DBLEND_DESTCOLOR,   D3DBLEND_INVDESTCOLOR};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(TranslateBlendOperand(i), blends[i]) << i;
    }
    const D3DCMPFUNC compares[] = {D3DCMP_ALWAYS,   D3DCMP_LESS,         D3DCMP_LESSEQUAL, D3DCMP_EQUAL,
                                   D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_GREATER,   D3DCMP_NEVER};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(TranslateCompareFunction(i), compares[i]) << i;
    }
    const D3DSTENCILOP stencils[] = {D3DSTENCILOP_ZERO, D3DSTENCILOP_KEEP, D3DSTENCILOP_REPLACE,
                                     D3DSTENCILOP_INCR, D3DSTENCILOP_DECR, D3DSTENCILOP_INVERT};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(TranslateStencilOperation(i), stencils[i]) << i;
    }
    const D3DPRIMITIVETYPE primitives[] = {D3DPT_POINTLIST, D3DPT_LINELIST, D3DPT_LINESTRIP, D3DPT_TRIANGLELIST,
                                           D3DPT_TRIANGLESTRIP};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(TranslatePrimitiveType(i), primitives[i]) << i;
    }
    // Direct3D names the winding to be culled, while the device names a face and says separately
    // which winding is the front. With counter-clockwise fronts, culling the front gives CCW and
    // culling the back gives CW; with clockwise fronts the two swap. With no culling the front
    // face makes no difference.
    const struct {
        int cull, front;
        D3DCULL expected;
    } culls[] = {
        {CullFaceNone, FrontFaceCounterClockwise, D3DCULL_NONE}, {CullFaceNone, FrontFaceClockwise, D3DCULL_NONE},
        {CullFaceFront, FrontFaceCounterClockwise, D3DCULL_CCW}, {CullFaceFront, FrontFaceClockwise, D3DCULL_CW},
        {CullFaceBack, FrontFaceCounterClockwise, D3DCULL_CW},   {CullFaceBack, FrontFaceClockwise, D3DCULL_CCW},
    };
    for (const auto& c : culls) {
        EXPECT_EQ(TranslateCullFace(c.cull, c.front), c.expected) << c.cull << " " << c.front;
    }
    const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8,      D3DFMT_R16F, D3DFMT_R32F,  D3DFMT_A16B16G16R16F,
                                 D3DFMT_A32B32G32R32F, D3DFMT_L8,   D3DFMT_D24S8, D3DFMT_D16,
                                 D3DFMT_DXT1,          D3DFMT_DXT3, D3DFMT_DXT5};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(TranslatePixelFormat(i), formats[i]) << i;
    }
    const D3DTEXTUREFILTERTYPE filters[] = {D3DTEXF_NONE, D3DTEXF_POINT, D3DTEXF_LINEAR};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TranslateFilterMode(i), filters[i]) << i;
    }
    EXPECT_EQ(TranslateAddressMode(AddressModeWrap), D3DTADDRESS_WRAP);
    EXPECT_EQ(TranslateAddressMode(AddressModeClamp), D3DTADDRESS_CLAMP);
    const D3DCUBEMAP_FACES faces[] = {D3DCUBEMAP_FACE_POSITIVE_X, D3DCUBEMAP_FACE_POSITIVE_Y,
                                      D3DCUBEMAP_FACE_POSITIVE_Z, D3DCUBEMAP_FACE_NEGATIVE_X,
                                      D3DCUBEMAP_FACE_NEGATIVE_Y, D3DCUBEMAP_FACE_NEGATIVE_Z};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(TranslateTextureFace(i), faces[i]) << i;
    }
    // The normalize flag chooses between the plain and the N types for integers and changes
    // nothing for floats: two Float32 components with the flag set are still FLOAT2.
    const struct {
        int type, count;
        bool normalize;
        D3DDECLTYPE expected;
    } elements[] = {
        {DataTypeInt8, 4, false, D3DDECLTYPE_UBYTE4},     {DataTypeInt8, 4, true, D3DDECLTYPE_UBYTE4N},
        {DataTypeInt16, 2, false, D3DDECLTYPE_SHORT2},    {DataTypeInt16, 2, true, D3DDECLTYPE_SHORT2N},
        {DataTypeInt16, 4, false, D3DDECLTYPE_SHORT4},    {DataTypeInt16, 4, true, D3DDECLTYPE_SHORT4N},
        {DataTypeFloat32, 1, false, D3DDECLTYPE_FLOAT1},  {DataTypeFloat32, 2, true, D3DDECLTYPE_FLOAT2},
        {DataTypeFloat32, 3, false, D3DDECLTYPE_FLOAT3},  {DataTypeFloat32, 4, true, D3DDECLTYPE_FLOAT4},
    };
    for (const auto& e : elements) {
        EXPECT_EQ(TranslateElementType(e.type, e.count, e.normalize), e.expected)
            << e.type << " " << e.count << " " << e.normalize;
    }

    // Most of the enumeration rows pass the first value after their table, such as 10 for the ten
    // blend operands, so a table that grows needs its refusal moved too. Code 4 goes with a value
    // the tables have no row for, code 2 with a component count or a semantic that Direct3D 9
    // can't express.
    const struct {
        std::function<void()> run;
        const char* message;
        int code;
    } failures[] = {
        {[] { TranslateBlendOperand(10); }, "Invalid blend operand enum", 4},
        {[] { TranslateCompareFunction(-1); }, "Invalid compare function enum", 4},
        {[] { TranslateStencilOperation(6); }, "Invalid stencil operation enum", 4},
        {[] { TranslatePrimitiveType(5); }, "Unsupported primitive type", 4},
        {[] { TranslateCullFace(3, 1); }, "Invalid cull face enum", 4},
        {[] { TranslatePixelFormat(11); }, "Unsupported pixel format", 4},
        {[] { TranslateFilterMode(3); }, "Illegal filter mode enum", 4},
        {[] { TranslateAddressMode(2); }, "Illegal filter mode enum", 4},
        {[] { TranslateTextureFace(6); }, "Invalid cube face enum", 4},
        {[] { TranslateElementType(DataTypeInt16, 3, false); },
         "Unsupported data type or component count in input layout. Only 2 or 4 component Int16 elements are "
         "supported by DX9.",
         2},
        {[] { TranslateElementType(DataTypeInt8, 2, false); },
         "Unsupported data type or component count in input layout. Only 4-component Int8 elements are supported by "
         "DX9.",
         2},
        {[] { TranslateElementType(DataTypeUInt16, 2, false); }, "Unsupported data type enum by DX9", 4},
        {[] { TranslateElementType(DataTypeUInt8, 4, false); }, "Unsupported data type enum by DX9", 4},
        {[] { TranslateElementType(DataTypeFloat32, 5, false); },
         "Unsupported data type or component count in input layout. Only 1-4 component Float32 elements are "
         "supported by DX9.",
         2},
        {[] {
             // The outputs are there only to make the call; the name is refused, so neither is
             // read.
             D3DDECLUSAGE u;
             int i;
             TranslateSemantic("TEXCOORD9", &u, &i);
         },
         "Unsupported semantic for this backend (Direct3D9)", 2},
        {[] {
             D3DDECLUSAGE u;
             int i;
             TranslateSemantic("ATTR3", &u, &i);
         },
         "Unsupported semantic for this backend (Direct3D9)", 2},
    };
    for (const auto& f : failures) {
        // Reset for each row, so that a call which throws nothing shows -1 and not the previous
        // row's code.
        int code = -1;
        EXPECT_EQ(Failure(f.run, &code), f.message);
        EXPECT_EQ(code, f.code) << f.message;
    }
    // A digit at the end of the name is the usage index and a name without one means index 0, so
    // TEXCOORD and TEXCOORD7 differ only in the index. FOGCOORD is the name whose usage is spelled
    // differently, D3DDECLUSAGE_FOG.
    const struct {
        const char* name;
        D3DDECLUSAGE usage;
        int index;
    } semantics[] = {
        {"POSITION", D3DDECLUSAGE_POSITION, 0},       {"POSITION1", D3DDECLUSAGE_POSITION, 1},
        {"NORMAL", D3DDECLUSAGE_NORMAL, 0},           {"NORMAL2", D3DDECLUSAGE_NORMAL, 2},
        {"COLOR0", D3DDECLUSAGE_COLOR, 0},            {"COLOR1", D3DDECLUSAGE_COLOR, 1},
        {"TEXCOORD", D3DDECLUSAGE_TEXCOORD, 0},       {"TEXCOORD7", D3DDECLUSAGE_TEXCOORD, 7},
        {"BLENDWEIGHT", D3DDECLUSAGE_BLENDWEIGHT, 0}, {"BLENDINDICES", D3DDECLUSAGE_BLENDINDICES, 0},
        {"TESSFACTOR", D3DDECLUSAGE_TESSFACTOR, 0},   {"FOGCOORD", D3DDECLUSAGE_FOG, 0},
        {"PSIZE1", D3DDECLUSAGE_PSIZE, 1},            {"TANGENT1", D3DDECLUSAGE_TANGENT, 1},
        {"BINORMAL2", D3DDECLUSAGE_BINORMAL, 2},
    };
    for (const auto& m : semantics) {
        // Both outputs start at values no row expects, so a translation that leaves one unwritten
        // fails.
        D3DDECLUSAGE usage = D3DDECLUSAGE(-1);
        int index = -1;
        TranslateSemantic(m.name, &usage, &index);
        EXPECT_EQ(usage, m.usage) << m.name;
        EXPECT_EQ(index, m.index) << m.name;
    }
}

TEST_F(D3D9DeviceTest, CreationReportsItsFormatsAndRefusesTheReservedOne)
{
    EXPECT_EQ(device->GetPresentParameters().AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_TRUE(device->IsShaderLanguageSupported(2));
    EXPECT_FALSE(device->IsShaderLanguageSupported(1));
    EXPECT_FALSE(device->HasSymmetricDepthRange());
    int code = -1;
    // The constructor is what throws, so the temporary never becomes a device and there is nothing
    // to release. The fixture's device exists on the same window meanwhile.
    EXPECT_EQ(Failure([&] { D3D9Device(window, DepthStencilFormatReserved, 0, 0); }, &code),
              "Depth stencil format not supported by the device");
    EXPECT_EQ(code, 2);
    // A format outside the enumeration gets another message and code than the reserved one: 4 for
    // a value that isn't known, 2 for a known one that can't be had.
    EXPECT_EQ(Failure([&] { D3D9Device(window, DepthStencilFormat(7), 0, 0); }, &code), "Invalid depth stencil format");
    EXPECT_EQ(code, 4);
}

TEST_F(D3D9DeviceTest, ClearLimitsEachChannelAndCoversTheWholeTarget)
{
    // A viewport much smaller than the target, because Direct3D's own Clear is confined to the
    // viewport; clearing everything takes a detour that must then put the viewport back.
    device->SetViewport(0, 0, 8, 8);
    // Red 1.2 is limited to 1 and gives FF, green -0.5 is limited to 0 and gives 00, and blue 0.5
    // is 127.5 of 255, cut to 127, which is 7F.
    device->Clear(ClearColor | ClearDepth, 1.2f, -0.5f, 0.5f, 1.0f, 1.0f, 0);
    EXPECT_EQ(Pixel(4, 4), 0xFF007Fu);
    EXPECT_EQ(Pixel(60, 60), 0xFF007Fu);  // outside the viewport
    int x, y, w, h;
    device->GetViewport(&x, &y, &w, &h);
    EXPECT_EQ(w, 8);  // and the viewport is as it was
    EXPECT_EQ(h, 8);
}

TEST_F(D3D9DeviceTest, WindowedWithAntialiasingMakesADeviceThatDraws)
{
    EXPECT_EQ(device->GetSampleCount(), 0);
    EXPECT_GT(device->GetRendererName().Length(), 0);
    D3D9Device* multisampled = nullptr;
    ASSERT_EQ(Failure([&] {
                  // The old device is given up before the new one is made on the same window, and
                  // the pointer is cleared at once so that TearDown doesn't release it again if
                  // the constructor throws.
                  device->Release();
                  device = nullptr;
                  multisampled = new D3D9Device(window, DepthStencilFormatD24S8, 4, 0);
              }),
              "");
    // Handed to the fixture, so TearDown releases the new device like the first.
    device = multisampled;
    // What the device was made with, as its swap chain reports it, not the
    // parameters the program kept.
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_TRUE(SUCCEEDED(device->GetD3DDevice()->GetSwapChain(0, &chain)));
    D3DPRESENT_PARAMETERS p = {};
    const HRESULT got = chain->GetPresentParameters(&p);
    // Released before the result is asserted, since a failing ASSERT leaves the test at once and
    // would keep the reference.
    chain->Release();
    ASSERT_TRUE(SUCCEEDED(got));
    EXPECT_TRUE(p.Windowed);
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    // Direct3D refuses FLIP with multisampling (Wine does not check).
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(device->GetSampleCount(), 4);
    device->Clear(ClearColor, 0, 1, 0, 1, 1, 0);
    device->Finish();
    std::vector<unsigned char> rgba(64 * 64 * 4);
    ASSERT_TRUE(device->ReadBackBuffer(64, 64, rgba.data(), false));
    // Byte 1 of the first pixel in row 32, its green, which the clear set to 1. All samples of a
    // cleared pixel are alike, so resolving them leaves the value at exactly 255.
    EXPECT_EQ(rgba[32 * 64 * 4 + 1], 255);
    EXPECT_TRUE(device->Present());
}

TEST_F(D3D9DeviceTest, AProgramDrawsItsColourWhereTheQuadIs)
{
    Program* program = MakeProgram(colourSource);
    VertexBuffer* quad = Quad();
    device->Clear(ClearColor, 0, 0, 0, 1, 1, 0);
    device->SetProgram(program);
    const float colour[] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float offset[] = {1.0f, 0.0f, 0.0f, 0.0f};  // moves the quad right by half the target
    program->GetParameter("colour")->SetFloat4(1, colour);
    program->GetParameter("offset")->SetFloat4(1, offset);
    device->Draw(0, 4);
    // An offset of 1 in clip space is 32 of the 64 pixels, so the quad covers columns 32 to 63:
    // column 10 keeps the black of the clear and column 50 shows the program's green.
    EXPECT_EQ(Pixel(10, 32), 0x000000u);
    EXPECT_EQ(Pixel(50, 32), 0x00FF00u);
    quad->Release();
    layout->Release();
    ReleaseProgram(program);
}

TEST_F(D3D9DeviceTest, TexelsArriveRedFirstAndSamplersFindTheirStage)
{
    Program* program = MakeProgram(textureSource);
    VertexBuffer* quad = Quad();
    Texture2D* texture = device->CreateTexture2D(2, 2, PixelFormatR8G8B8A8, false);
    // All four texels are alike, so neither the filter nor the exact sampling point can change the
    // result. The three colour bytes differ, so a swap shows: 10, 20, 30 must come back as 0A, 14,
    // 1E, while the reversed order would give 1E140A.
    const unsigned char texels[] = {10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40};
    texture->SetData(0, texels, false);
    EXPECT_EQ(texels[0], 10);  // the caller's bytes are left alone
    device->Clear(ClearColor, 0, 0, 0, 1, 1, 0);
    device->SetProgram(program);
    Parameter* image = program->GetParameter("image");
    EXPECT_EQ(image->GetType(), ParameterType(22));
    // The sampler is set by the name in the shader, and the test doesn't say which stage it sits
    // at; the parameter has to find that out.
    image->SetSampler(texture);
    device->Draw(0, 4);
    EXPECT_EQ(Pixel(32, 32), 0x0A141Eu);
    texture->Release();
    quad->Release();
    layout->Release();
    ReleaseProgram(program);
}

TEST_F(D3D9DeviceTest, ProgramsListConstantsOnceInStageOrder)
{
    Program* program = MakeProgram(colourSource);
    // Two and not three: both sources name offset, and the program joins them into one parameter.
    ASSERT_EQ(program->GetParameterCount(), 2);
    EXPECT_STREQ(program->GetParameter(0)->GetName().CStr(), "offset");  // the vertex stage's first
    EXPECT_STREQ(program->GetParameter(1)->GetName().CStr(), "colour");
    // Looking up by name and by index must give the same object, so a pointer taken either way can
    // be compared and kept.
    EXPECT_EQ(program->GetParameter("colour"), program->GetParameter(1));
    // An unknown name gives an invalid parameter object and not null, the same one at each
    // request. Code can therefore look up a constant a shader may lack and ask IsValid; reading
    // its type is refused.
    Parameter* missing = program->GetParameter("nowhere");
    EXPECT_FALSE(missing->IsValid());
    EXPECT_EQ(program->GetParameter("nowhere"), missing);
    EXPECT_EQ(Failure([&] { missing->GetType(); }), "Parameter::GetType(): Parameter is invalid");
    EXPECT_EQ(program->GetParameter("colour")->GetType(), ParameterType(6));
    ReleaseProgram(program);
}

TEST_F(D3D9DeviceTest, MatrixTypesAndCounts)
{
    // The body uses each of the four constants because the HLSL compiler leaves unused ones out of
    // its constant table, and the lookups by name below would then find nothing. The 3x4 and 1x1
    // matrices are there as sizes beside the square ones that the device has types for.
    const char* source = R"(
float4x4 bones[4];
float3x3 normals[4];
float3x4 odd;
float1x1 single;
float4 psMain() : COLOR { return bones[3][0] + normals[3][0].xyzz + odd[0] + single; }
)";
    // Built by hand and not with MakeProgram, so that a compile error in this pixel source is
    // reported as a message. The shaders go into the fixture's members all the same, for
    // ReleaseProgram.
    vertex = device->CreateShader(ShaderTypeVertex, false, "vsMain", 0, vertexSource);
    ASSERT_EQ(Failure([&] { pixel = device->CreateShader(ShaderTypePixel, false, "psMain", 0, source); }), "");
    Program* program = device->CreateProgram(vertex, pixel);
    // Room for 257 matrices of 16 floats, one more than the limit, so the refused call below also
    // has a full array behind it.
    std::vector<float> matrices(257 * 16, 0.0f);
    // The limit is on the matrices handed over in one call and not on the array in the shader:
    // bones has 4 elements, and 256 are still accepted.
    EXPECT_EQ(Failure([&] { program->GetParameter("bones")->SetMatrix4x4(256, matrices.data()); }), "");
    EXPECT_EQ(Failure([&] { program->GetParameter("normals")->SetMatrix3x3(256, matrices.data()); }), "");
    int code = -1;
    EXPECT_EQ(Failure([&] { program->GetParameter("bones")->SetMatrix4x4(257, matrices.data()); }, &code),
              "Number of matrices too large, 256 is max");
    EXPECT_EQ(code, 3);
    EXPECT_EQ(Failure([&] { program->GetParameter("odd")->GetType(); }),
              "Parameter::GetType(): Unsupported parameter type (invalid matrix size)");
    EXPECT_EQ(program->GetParameter("bones")->GetType(), ParameterType(15));
    EXPECT_EQ(program->GetParameter("bones")->GetArraySize(), 4);
    ReleaseProgram(program);
}

TEST_F(D3D9DeviceTest, CompileErrorsCarryTheCompilersTextWhateverItSays)
{
    // Warnings alone (an implicit truncation) do not fail the shader.
    Shader* warned = nullptr;
    EXPECT_EQ(Failure([&] {
                  warned = device->CreateShader(ShaderTypePixel, false, "psMain", 0,
                                                "float4 psMain(float4 c : COLOR0) : COLOR { float2 t = c; "
                                                "return float4(t, 0, 1); }");
              }),
              "");
    // The pointer stays null if the compile threw, and the expectation above doesn't stop the
    // test.
    if (warned) {
        warned->Release();
    }
    int code = -1;
    // The error's wording belongs to the compiler and differs between implementations, so only its
    // presence and the code 5 are checked.
    const std::string message = Failure(
        [&] { device->CreateShader(ShaderTypePixel, false, "psMain", 0, "float4 psMain() : COLOR { return nope; }"); },
        &code);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(code, 5);
    // The source isn't valid HLSL, so the exact message also shows that the stage is refused
    // before anything is compiled. A stage that is known but unsupported gives code 2, and a
    // number outside the enumeration gives 4.
    EXPECT_EQ(Failure([&] { device->CreateShader(ShaderTypeGeometry, false, "gsMain", 0, "x"); }, &code),
              "Geometry shaders are not supported by this device");
    EXPECT_EQ(code, 2);
    EXPECT_EQ(Failure([&] { device->CreateShader(ShaderType(3), false, "main", 0, "x"); }, &code), "Invalid shader type");
    EXPECT_EQ(code, 4);
}

TEST_F(D3D9DeviceTest, DefaultSemanticMapFeedsTexcoordZeroFromAttributeEight)
{
    // One element, attribute 8 with two floats. The declaration is read back from Direct3D itself,
    // so the check is on what was really created and not on the element description passed in.
    const InputElement elements[] = {{8, 0, 2, 0, DataTypeFloat32, 0}};
    InputLayout* l = device->CreateInputLayout(elements, 1);
    D3DVERTEXELEMENT9 declared[MAXD3DDECLLENGTH];
    // On input this is the room in the array, on output the number of elements, the end marker
    // among them.
    UINT count = MAXD3DDECLLENGTH;
    static_cast<D3D9InputLayout*>(l)->declaration->GetDeclaration(declared, &count);
    ASSERT_GE(count, 1u);
    EXPECT_EQ(declared[0].Usage, D3DDECLUSAGE_TEXCOORD);
    EXPECT_EQ(declared[0].UsageIndex, 0);
    l->Release();
}

TEST_F(D3D9DeviceTest, SwitchingProgramsUnbindsTexturesAndTheSameProgramDoesNot)
{
    Program* program = MakeProgram(textureSource);
    VertexBuffer* quad = Quad();
    Texture2D* texture = device->CreateTexture2D(2, 2, PixelFormatR8G8B8A8, false);
    device->SetProgram(program);
    program->GetParameter("image")->SetSampler(texture);
    device->Draw(0, 4);
    IDirect3DBaseTexture9* bound = nullptr;
    // Setting the program that is already set must leave the texture bound.
    device->SetProgram(program);
    device->GetD3DDevice()->GetTexture(0, &bound);
    EXPECT_NE(bound, nullptr);
    // GetTexture adds a reference to what it returns, which has to be given back.
    if (bound) {
        bound->Release();
    }
    // Leaving the program clears the stage. A texture still bound there would be referenced by
    // Direct3D beyond the program that used it.
    device->SetProgram(nullptr);
    device->GetD3DDevice()->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    texture->Release();
    quad->Release();
    layout->Release();
    ReleaseProgram(program);
}

TEST_F(D3D9DeviceTest, BuffersWriteOnlyTheirRange)
{
    VertexBuffer* buffer = device->CreateVertexBuffer(BufferModeDynamic, 64, 16);
    std::vector<unsigned char> zeros(64, 0), ones(16, 1);
    // The whole buffer is zeroed first so that the bytes around the second upload have known
    // values; a new buffer's contents are undefined.
    buffer->SetData(zeros.data(), 0, 0);
    // The arguments after the data are offset and size: bytes 16 to 31 become 1, and the loop
    // below expects 0 on both sides of them.
    buffer->SetData(ones.data(), 16, 16);
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer->Lock(LockModeReadOnly, 0, 64));
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(bytes[i], (i >= 16 && i < 32) ? 1 : 0) << i;
    }
    buffer->Unlock();

    // Ranges past the end are refused and write nothing; size 0 means the
    // whole buffer, which from an offset is past the end.
    const struct {
        // In a buffer of 64 bytes, 16 with size 0 would reach to 80, 48 + 32 is 80 as well, -4
        // begins before the buffer, and 65 is one byte too long.
        int offset, size;
    } outside[] = {{16, 0}, {48, 32}, {-4, 8}, {0, 65}};
    for (const auto& r : outside) {
        // Eighty bytes cover the largest of the ranges, so the source is big enough whatever the
        // buffer decides. The value 2 occurs nowhere else and would show up in the second read
        // below.
        std::vector<unsigned char> twos(80, 2);
        EXPECT_EQ(Failure([&] { buffer->SetData(twos.data(), r.offset, r.size); }), "Error locking vertex buffer")
            << r.offset << " " << r.size;
    }
    bytes = static_cast<const unsigned char*>(buffer->Lock(LockModeReadOnly, 0, 64));
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(bytes[i], (i >= 16 && i < 32) ? 1 : 0) << i;
    }
    buffer->Unlock();
    buffer->Release();
    IndexBuffer* indices = device->CreateIndexBuffer(BufferModeStatic, 8, IndexType16);
    const unsigned short four[4] = {1, 2, 3, 4};
    // Four 16-bit indices fill the 8 bytes. From offset 2 a size of 0 still means all 8 and would
    // end at 10, so it is refused, while 4 bytes from offset 4 end exactly at 8 and pass.
    EXPECT_EQ(Failure([&] { indices->SetData(four, 2, 0); }), "Error locking index buffer");
    EXPECT_EQ(Failure([&] { indices->SetData(four, 4, 4); }), "");
    indices->Release();
    EXPECT_EQ(Failure([&] { device->CreateVertexBuffer(BufferMode(3), 16, 16); }), "Invalid buffer mode enum");
}

TEST_F(D3D9DeviceTest, DrawingWithoutALayoutOrAProgramWithoutAShaderIsRefused)
{
    Program* program = MakeProgram(colourSource);
    device->SetProgram(program);
    // The program is set, so the missing layout is the one thing that can stop these draws.
    device->SetInputLayout(nullptr);
    int code = -1;
    EXPECT_EQ(Failure([&] { device->Draw(0, 3); }, &code), "Attempting to draw something with no InputLayout set");
    EXPECT_EQ(code, 3);
    EXPECT_EQ(Failure([&] { device->DrawIndexed(0, 3, 0, 3); }), "Attempting to draw something with no InputLayout set");
    // Both stages are required and each is left out once, with the fixture's own shader in the
    // other place so that only the null one can be the cause.
    EXPECT_EQ(Failure([&] { device->CreateProgram(nullptr, pixel); }, &code),
              "CreateProgram(): a program needs a vertex and a pixel shader");
    EXPECT_EQ(code, 3);
    EXPECT_EQ(Failure([&] { device->CreateProgram(vertex, nullptr); }),
              "CreateProgram(): a program needs a vertex and a pixel shader");
    // The device lets go of the program before the test releases it.
    device->SetProgram(nullptr);
    ReleaseProgram(program);
}

TEST_F(D3D9DeviceTest, SurfacesOfTexturesAndTheirCopies)
{
    Texture2D* texture = nullptr;
    ASSERT_EQ(Failure([&] { texture = device->CreateTexture2D(128, 64, PixelFormatR8G8B8A8, true); }), "");
    Surface* level = nullptr;
    // Render targets make their own mipmaps: only the top level has a surface.
    ASSERT_EQ(Failure([&] { level = texture->GetSurface(0); }), "");
    EXPECT_EQ(level->GetWidth(), 128);
    EXPECT_EQ(level->GetHeight(), 64);
    // The same object at each call: the texture keeps its surfaces, so the test releases the
    // texture and not the level.
    EXPECT_EQ(texture->GetSurface(0), level);
    Texture2D* plain = device->CreateTexture2D(8, 8, PixelFormatR8G8B8A8, false);
    int code = -1;
    // The last flag of CreateTexture2D made the first texture renderable and this one not, so the
    // copy has a valid destination and is refused for its source alone.
    EXPECT_EQ(Failure([&] { level->Copy(plain->GetSurface(0), 0, 0, 2, 2, 0, 0, 2, 2, FilterModePoint); }, &code),
              "Surface::Copy(): Source and destination surfaces must be renderable");
    EXPECT_EQ(code, 3);
    // Both surfaces are renderable here, so the check on them passes and the filter value 3, one
    // past the last mode, is what is refused.
    EXPECT_EQ(Failure([&] { level->Copy(texture->GetSurface(0), 0, 0, 2, 2, 0, 0, 2, 2, FilterMode(3)); }, &code),
              "Surface::Copy(): Illegal filter mode enum");
    // Refused before the data is looked at, so the null pointer does no harm here.
    EXPECT_EQ(Failure([&] { texture->SetData(0, nullptr, false); }), "SetData() not allowed on renderable textures");
    plain->Release();
    texture->Release();
}

// A failed Direct3D call keeps the failure's own message and code, and says
// which call it was and what it returned, for the log.
TEST_F(D3D9DeviceTest, AFailedCallNamesItselfAndItsResult)
{
    try {
        // 1 << 20 is 1,048,576 texels a side, four terabytes at four bytes a texel, beyond what a
        // Direct3D 9 device offers. Which error comes back depends on the driver, hence the table
        // of messages below.
        device->CreateTexture2D(1 << 20, 1 << 20, PixelFormatR8G8B8A8, false);
        FAIL() << "a texture of a million texels a side was made";
    } catch (const Halvex::CallException& e) {
        EXPECT_STREQ(e.GetCall(), "IDirect3DDevice9::CreateTexture");
        EXPECT_LT(e.GetResult(), 0);
        // Has to stop the test when it fails: the name is used below to build a std::string, which
        // must not be given a null pointer.
        ASSERT_NE(e.GetResultName(), nullptr) << std::hex << e.GetResult();
        const std::map<std::string, std::string> messages = {
            {"D3DERR_INVALIDCALL", "Error creating texture (invalid call, format might be unsupported)"},
            {"D3DERR_OUTOFVIDEOMEMORY", "Error creating texture (out of video memory)"},
            {"E_OUTOFMEMORY", "Error creating texture (out of memory)"},
        };
        const auto known = messages.find(e.GetResultName());
        // A result outside the table must give the general message with no reason in brackets.
        // Code 0 is expected for a failed Direct3D call whichever result it was.
        EXPECT_EQ(e.GetMessage(), known == messages.end() ? "Error creating texture" : known->second)
            << e.GetResultName();
        EXPECT_EQ(e.GetCode(), 0);
    }
}

// The show's shaders are written once, in the subset Cg and HLSL share.
TEST_F(D3D9DeviceTest, EveryShaderOfTheArchiveCompilesAsHlsl)
{
    const std::string folder = std::string(PARVO_ARCHIVE_FOLDER) + "/Shaders";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "/*.cg").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << folder;
    int compiled = 0;
    // FindFirstFile has already delivered the first name, so the body runs before the next one is
    // asked for.
    do {
        const std::string path = folder + "/" + found.cFileName;
        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr) << path;
        std::string text;
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;) {
            text.append(chunk, n);
        }
        std::fclose(file);
        const struct {
            ShaderType type;
            const char* entry;
        } stages[] = {{ShaderTypeVertex, "vsMain"}, {ShaderTypePixel, "psMain"}};
        for (const auto& stage : stages) {
            // A file may hold one stage or both. The entry point's name in the text decides which
            // are compiled, so a stage under another name would be passed over here without a
            // failure.
            if (text.find(stage.entry) == std::string::npos) {
                continue;
            }
            Shader* shader = nullptr;
            EXPECT_EQ(Failure([&] {
                          shader = device->CreateShader(stage.type, false, stage.entry, 0, text.c_str());
                      }),
                      "")
                << found.cFileName << " " << stage.entry;
            // Stays null when the compile threw; that failure is already reported and the loop
            // goes on, so one run names every shader that doesn't compile.
            if (shader) {
                shader->Release();
                ++compiled;
            }
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Guards against a folder that has lost its shaders or their entry names, with which the loop
    // would have little to check and still pass.
    EXPECT_GT(compiled, 20);
}

TEST_F(D3D9DeviceTest, CubeTexturesSampleTheFaceTheDirectionPointsAt)
{
    // step(0.5, uv.x) is 0 on the left and 1 on the right, so the direction's x is +1 or -1. With
    // y and z at 0.1, x is the largest component and chooses the face.
    const char* source = R"(
samplerCUBE sky;
float4 psMain(float2 uv : TEXCOORD0) : COLOR { return texCUBE(sky, float3(1 - 2 * step(0.5, uv.x), 0.1, 0.1)); }
)";
    Program* program = MakeProgram(source);
    VertexBuffer* quad = Quad();
    TextureCube* cube = device->CreateTextureCube(4, PixelFormatR8G8B8A8, false);
    for (int face = 0; face < 6; ++face) {
        std::vector<unsigned char> texels(4 * 4 * 4);
        for (size_t i = 0; i < texels.size(); i += 4) {
            // Red on +x, green on -x and black on the other four, with a blue clear behind them: a
            // wrong face shows as black or as the other colour, and a quad that wasn't drawn as
            // blue.
            texels[i] = face == TextureFacePositiveX ? 255 : 0;
            texels[i + 1] = face == TextureFaceNegativeX ? 255 : 0;
            texels[i + 3] = 255;
        }
        cube->SetData(TextureFace(face), 0, texels.data(), true);  // mipmaps asked for on every face
    }
    device->Clear(ClearColor, 0, 0, 1, 1, 1, 0);
    device->SetProgram(program);
    program->GetParameter("sky")->SetSampler(cube);
    device->Draw(0, 4);
    EXPECT_EQ(Pixel(10, 32), 0xFF0000u);  // +x
    EXPECT_EQ(Pixel(54, 32), 0x00FF00u);  // -x
    cube->Release();
    quad->Release();
    layout->Release();
    ReleaseProgram(program);
}

TEST_F(D3D9DeviceTest, MipmapsAreMadeFromTheUploadedTexels)
{
    // Sampled one level down, a checkerboard of single red and blue texels averages to purple.
    const char* source = R"(
sampler2D image;
float4 psMain(float2 uv : TEXCOORD0) : COLOR { return tex2Dbias(image, float4(uv, 0, 1)); }
)";
    Program* program = MakeProgram(source);
    VertexBuffer* quad = Quad();
    Texture2D* texture = device->CreateTexture2D(64, 64, PixelFormatR8G8B8A8, false);
    std::vector<unsigned char> texels(64 * 64 * 4);
    for (int i = 0; i < 64 * 64; ++i) {
        // Column plus row even is red, so each 2 x 2 block holds two red and two blue texels.
        // Their average is 127.5 in both channels; a sample from level 0 would give a mixture only
        // by filtering, a missing level something else altogether.
        const bool red = ((i % 64) + (i / 64)) % 2 == 0;
        texels[4 * i] = red ? 255 : 0;
        texels[4 * i + 2] = red ? 0 : 255;
        texels[4 * i + 3] = 255;
    }
    texture->SetData(0, texels.data(), true);
    device->Clear(ClearColor, 0, 0, 0, 1, 1, 0);
    device->SetProgram(program);
    program->GetParameter("image")->SetSampler(texture);
    device->Draw(0, 4);
    const unsigned pixel = Pixel(32, 32);
    // Red is bits 16 to 23 and blue bits 0 to 7. The margin of 8 leaves room for rounding in the
    // filter and in the target.
    EXPECT_NEAR(int((pixel >> 16) & 255), 127, 8);
    EXPECT_NEAR(int(pixel & 255), 127, 8);
    texture->Release();
    quad->Release();
    layout->Release();
    ReleaseProgram(program);
}

// The levels below an upload are the box average of the level above, for
// every format that has channels to average: bytes rounded half up, halves
// and floats as floats. A checkerboard of 1 and 0 averages to a half.
TEST_F(D3D9DeviceTest, LowerLevelsAreBoxFilteredInEveryFormatWithChannels)
{
    const struct {
        const char* name;
        PixelFormat format;
        int texelBytes, channelBytes;
        // The bytes are in memory order, the lowest first. For byte formats the half is 128 and
        // not 127, as (255 + 0 + 0 + 255 + 2) / 4 is 512 / 4.
        std::vector<unsigned char> one, half;  // a channel's 1.0 and 0.5
    } formats[] = {
        {"R8G8B8A8", PixelFormatR8G8B8A8, 4, 1, {255}, {128}},
        {"Luminance8", PixelFormatLuminance8, 1, 1, {255}, {128}},
        {"FloatR16", PixelFormatFloatR16, 2, 2, {0x00, 0x3c}, {0x00, 0x38}},
        {"FloatR32", PixelFormatFloatR32, 4, 4, {0, 0, 0x80, 0x3f}, {0, 0, 0, 0x3f}},
        {"FloatR16G16B16A16", PixelFormatFloatR16G16B16A16, 8, 2, {0x00, 0x3c}, {0x00, 0x38}},
        {"FloatR32G32B32A32", PixelFormatFloatR32G32B32A32, 16, 4, {0, 0, 0x80, 0x3f}, {0, 0, 0, 0x3f}},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        // 4 x 4 texels, every channel of every other texel 1.0.
        std::vector<unsigned char> texels(size_t(16 * f.texelBytes), 0);
        for (int t = 0; t < 16; ++t) {
            // Every channel of a texel gets the same value, so the test doesn't depend on the
            // order in which a format stores its channels.
            if ((t % 4 + t / 4) % 2 == 0) {
                for (int c = 0; c < f.texelBytes; c += f.channelBytes) {
                    std::memcpy(&texels[size_t(t * f.texelBytes + c)], f.one.data(), size_t(f.channelBytes));
                }
            }
        }
        Texture2D* texture = device->CreateTexture2D(4, 4, f.format, false);
        texture->SetData(0, texels.data(), true);
        IDirect3DTexture9* levels =
            static_cast<IDirect3DTexture9*>(static_cast<D3D9Texture2D*>(texture)->GetD3DTexture());
        // A 4 x 4 texture has levels of 4, 2 and 1. Level 1 averages 1, 0, 0, 1 to a half, and
        // level 2 averages four halves to a half again, so one expected value serves both.
        for (UINT level : {1u, 2u}) {
            D3DLOCKED_RECT locked;
            ASSERT_EQ(levels->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            const unsigned char* bits = static_cast<const unsigned char*>(locked.pBits);
            // Only the first texel of each level is read, which needs no step by the pitch.
            for (int c = 0; c < f.texelBytes; c += f.channelBytes) {
                EXPECT_EQ(std::vector<unsigned char>(bits + c, bits + c + f.channelBytes), f.half)
                    << "level " << level << " byte " << c;
            }
            levels->UnlockRect(level);
        }
        texture->Release();
    }
}

// A skin's 64 bones, three rows a bone in 192 registers, as the uber-shader
// uploads them: a quad over the left half whose right vertices follow the
// last bone, which moves them to the right edge; a row that landed in the
// wrong register would throw them out of sight.
TEST_F(D3D9DeviceTest, ASkinOf64BonesMovesItsVerticesByTheLastBone)
{
    // Each vertex weighs the first bone and the last; the bones are named
    // by constant indices (Wine's compiler cannot yet index registers).
    const char* skinned = R"(
float4 Bones[192];
float3 Bone(int first, float4 p) { return float3(dot(Bones[first], p), dot(Bones[first + 1], p), dot(Bones[first + 2], p)); }
struct Out { float4 position : POSITION; float2 uv : TEXCOORD0; };
Out vsMain(float4 p : POSITION, float2 uv : TEXCOORD0, float last : TEXCOORD1)
{
    Out o;
    o.position = float4(Bone(0, p) * (1 - last) + Bone(189, p) * last, 1);
    o.uv = uv;
    return o;
}
)";
    // MakeProgram always uses the shared vertex source, so this program is put together by hand,
    // with its shaders in the members that ReleaseProgram releases.
    vertex = device->CreateShader(ShaderTypeVertex, false, "vsMain", 0, skinned);
    pixel = device->CreateShader(ShaderTypePixel, false, "psMain", 0, colourSource);
    Program* program = device->CreateProgram(vertex, pixel);
    // x, y, z, w, u, v, weight of the last bone: the left edge on bone 0, the right on bone 63.
    const float vertices[] = {-1, -1, 0, 1, 0, 1, 0, -1, 1, 0, 1, 0, 0, 0,
                              0,  -1, 0, 1, 1, 1, 1, 0,  1, 0, 1, 1, 0, 1};
    const InputElement elements[] = {{0, 0, 4, 0, DataTypeFloat32, 0}, {8, 0, 2, 16, DataTypeFloat32, 0},
                                     {9, 0, 1, 24, DataTypeFloat32, 0}};
    // Seven floats a vertex, so the stride is 28 bytes and the weight sits at byte 24, as the
    // third element says.
    VertexBuffer* buffer = Strip(vertices, 7, elements);

    std::vector<float> rows(192 * 4, 0.0f);
    for (int b = 0; b < 64; ++b) {
        for (int r = 0; r < 3; ++r) {
            // Row r of bone b starts at float (b * 3 + r) * 4, and a 1 at place r makes the three
            // rows an identity. For bone 63 and r = 0 that is float 756, the start of register
            // 189, which the shader names.
            rows[size_t((b * 3 + r) * 4 + r)] = 1;
        }
        // Between the first and the last, far away; the last, one to the right.
        rows[size_t(b * 3 * 4 + 3)] = b == 0 ? 0.0f : b == 63 ? 1.0f : 100.0f;
    }
    device->Clear(ClearColor, 0, 0, 0, 1, 1, 0);
    device->SetProgram(program);
    const float green[4] = {0, 1, 0, 1};
    program->GetParameter("colour")->SetFloat4(1, green);
    // All 192 registers go in one call, counted in float4s and not in bones.
    program->GetParameter("Bones")->SetFloat4(192, rows.data());
    EXPECT_EQ(program->GetParameter("Bones")->GetArraySize(), 192);
    device->Draw(0, 4);
    EXPECT_EQ(Pixel(4, 32), 0x00FF00u);
    // Past the middle only because the last bone moved the right edge.
    EXPECT_EQ(Pixel(60, 32), 0x00FF00u);
    buffer->Release();
    layout->Release();
    ReleaseProgram(program);
}

TEST_F(D3D9DeviceTest, EachSamplerReadsItsOwnTexture)
{
    const char* source = R"(
sampler2D first;
sampler2D second;
float4 psMain(float2 uv : TEXCOORD0) : COLOR { return float4(tex2D(first, uv).r, tex2D(second, uv).g, 0, 1); }
)";
    Program* program = MakeProgram(source);
    VertexBuffer* quad = Quad();
    Texture2D* red = device->CreateTexture2D(2, 2, PixelFormatR8G8B8A8, false);
    Texture2D* green = device->CreateTexture2D(2, 2, PixelFormatR8G8B8A8, false);
    // Each texture is full in just the channel its sampler reads. Bound the right way round, the
    // result is FFFF00; swapped, first would read red from the green texture and second green from
    // the red one, and both would be 0.
    const unsigned char r[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    const unsigned char g[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    red->SetData(0, r, true);
    green->SetData(0, g, true);
    device->SetProgram(program);
    // Bound in the other order than declared.
    program->GetParameter("second")->SetSampler(green);
    program->GetParameter("first")->SetSampler(red);
    device->Draw(0, 4);
    EXPECT_EQ(Pixel(32, 32), 0xFFFF00u);
    red->Release();
    green->Release();
    quad->Release();
    layout->Release();
    ReleaseProgram(program);
}

TEST_F(D3D9DeviceTest, RenderTargetsAndStretchCopies)
{
    // The back buffer alone is the device's own target: count 0.
    Surface* back = device->GetBackBuffer();
    device->SetRenderTargets(1, &back, nullptr);
    EXPECT_EQ(device->GetColorBufferCount(), 0);

    // A texture as target gets the clear; copied 2 x 2 into the back buffer
    // at (10, 10) stretched to 3 x 3, it covers (10, 10)-(13, 13) and no more.
    Texture2D* target = device->CreateTexture2D(16, 16, PixelFormatR8G8B8A8, true);
    Surface* colour = target->GetSurface(0);
    device->SetRenderTargets(1, &colour, nullptr);
    EXPECT_EQ(device->GetColorBufferCount(), 1);
    int x, y, w, h;
    device->GetViewport(&x, &y, &w, &h);
    EXPECT_EQ(w, 16);  // the viewport follows the new target
    device->Clear(ClearColor, 1, 1, 0, 1, 1, 0);
    // No targets means back to the device's own back buffer, which is cleared to black so that
    // only the copy can leave yellow in it.
    device->SetRenderTargets(0, nullptr, nullptr);
    device->Clear(ClearColor, 0, 0, 0, 1, 1, 0);
    // The source rectangle comes first, then the destination, each as x, y, width, height. Three
    // pixels from 10 are 10, 11 and 12, so 13 is the first one outside on the right and below, and
    // 9 the last one on the left.
    back->Copy(colour, 0, 0, 2, 2, 10, 10, 3, 3, FilterModePoint);
    EXPECT_EQ(Pixel(10, 10), 0xFFFF00u);
    EXPECT_EQ(Pixel(12, 12), 0xFFFF00u);
    EXPECT_EQ(Pixel(13, 13), 0x000000u);
    EXPECT_EQ(Pixel(9, 10), 0x000000u);
    target->Release();
}

namespace {

// A level of `side` x `side` texels as R, G, B, A bytes, a different colour
// at every texel, so that a filter's averaging and a pitch's row steps show.
std::vector<unsigned char> Pattern(int side, int seed)
{
    std::vector<unsigned char> texels(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            unsigned char* t = &texels[(size_t(y) * side + x) * 4];
            // Red changes with the column and green with the row. The casts keep the low 8 bits,
            // so sums past 255 wrap: with seed 100, green in row 3 is 300 + 111 = 411, stored as
            // 155. The expected levels are computed from the stored bytes, so the wrap does no
            // harm.
            t[0] = (unsigned char)(seed + 29 * x);
            t[1] = (unsigned char)(seed * 3 + 37 * y);
            t[2] = (unsigned char)(x * y * 11 + seed);
            t[3] = (unsigned char)(255 - 13 * (x + y));
        }
    }
    return texels;
}

// The next level down by averaging each 2 x 2 block, rounded as the device's filter rounds.
std::vector<unsigned char> Halved(const std::vector<unsigned char>& texels, int side)
{
    // The side must be even and at least 2; from a side of 1 the result would be empty. The
    // callers stop when they reach one texel.
    const int half = side / 2;
    std::vector<unsigned char> out(size_t(half) * half * 4);
    for (int y = 0; y < half; ++y) {
        for (int x = 0; x < half; ++x) {
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int dx, int dy) { return texels[((size_t(2 * y + dy) * side) + 2 * x + dx) * 4 + c]; };
                // Adding 2 before the division rounds a half up: the first red block of Pattern(8,
                // 1) is 1, 30, 1, 30, and (62 + 2) / 4 is 16 where the exact average is 15.5. The
                // sum is an int, so four bytes can't overflow it.
                out[(size_t(y) * half + x) * 4 + c] = (unsigned char)((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
            }
        }
    }
    return out;
}

// A level as the device holds it, read row by row at its pitch, as R, G, B, A.
template <class Lock, class Unlock> std::vector<unsigned char> Held(Lock lock, Unlock unlock, int side)
{
    D3DLOCKED_RECT locked;
    // A level that can't be locked gives an empty vector, which compares unequal to the expected
    // texels and fails the caller's check. Unlock is called only after a lock that worked.
    if (FAILED(lock(&locked))) {
        return {};
    }
    std::vector<unsigned char> texels(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        const unsigned char* row = static_cast<const unsigned char*>(locked.pBits) + size_t(y) * locked.Pitch;
        for (int x = 0; x < side; ++x) {
            unsigned char* t = &texels[(size_t(y) * side + x) * 4];
            // The device holds the bytes as B, G, R, A, so the first and third are exchanged to
            // compare with the R, G, B, A given to SetData.
            t[0] = row[x * 4 + 2], t[1] = row[x * 4 + 1], t[2] = row[x * 4], t[3] = row[x * 4 + 3];
        }
    }
    unlock();
    return texels;
}

} // namespace

// Levels given explicitly stay as given, whatever order they come in; the
// levels below each are its box-filtered halves, down to the next one given.
TEST_F(D3D9DeviceTest, UploadedLevelsAreKeptAndTheLevelsBelowAreMadeFromThem)
{
    const std::vector<unsigned char> top = Pattern(8, 1), second = Pattern(4, 100);
    // The four orders are level 0 alone, both from the top down, both from the bottom up, and the
    // top given again at the end. In the last two, level 0 comes after level 1, and its filtering
    // must not overwrite the level already given.
    const struct {
        std::vector<int> order;  // the levels uploaded, in turn
    } cases[] = {{{0}}, {{0, 1}}, {{1, 0}}, {{0, 1, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.order));
        Texture2D* texture = device->CreateTexture2D(8, 8, PixelFormatR8G8B8A8, false);
        bool secondGiven = false;
        ASSERT_EQ(Failure([&] {
                      for (int level : c.order) {
                          texture->SetData(level, (level == 0 ? top : second).data(), false);
                          // Once level 1 has been given it counts as given for the rest of the
                          // case, whatever comes later.
                          secondGiven = secondGiven || level == 1;
                      }
                  }),
                  "");
        // Level 1 is the uploaded one if there was one, otherwise the half of the top; levels 2
        // and 3 are halved from whichever it is. With sides of 8, 4, 2 and 1 this makes the four
        // levels checked below.
        std::vector<std::vector<unsigned char>> expected = {top, secondGiven ? second : Halved(top, 8)};
        expected.push_back(Halved(expected[1], 4));
        expected.push_back(Halved(expected[2], 2));
        IDirect3DTexture9* d3d = static_cast<IDirect3DTexture9*>(static_cast<D3D9Texture2D*>(texture)->GetD3DTexture());
        ASSERT_EQ(d3d->GetLevelCount(), 4u);
        for (UINT level = 0; level < 4; ++level) {
            EXPECT_EQ(Held([&](D3DLOCKED_RECT* r) { return d3d->LockRect(level, r, nullptr, D3DLOCK_READONLY); },
                           [&] { d3d->UnlockRect(level); }, 8 >> level),
                      expected[level])
                << "level " << level;
        }
        texture->Release();
    }
    // A texture that isn't a render target also has surfaces for its lower levels: level 1 of 4 x
    // 4 is 2 x 2.
    Texture2D* texture = device->CreateTexture2D(4, 4, PixelFormatR8G8B8A8, false);
    Surface* level1 = nullptr;
    ASSERT_EQ(Failure([&] { level1 = texture->GetSurface(1); }), "");
    EXPECT_EQ(level1->GetWidth(), 2);
    EXPECT_EQ(level1->GetHeight(), 2);
    texture->Release();
}

// A cube's faces are filtered when it is next bound, below the levels given
// since, and each binding starts afresh from what was given after the last.
TEST_F(D3D9DeviceTest, CubeLevelsAreMadeBelowWhatWasGivenSinceTheLastBinding)
{
    TextureCube* cube = device->CreateTextureCube(4, PixelFormatR8G8B8A8, false);
    auto upload = [&](int level, const std::vector<unsigned char>& texels) {
        for (int face = 0; face < 6; ++face) {
            cube->SetData(TextureFace(face), level, texels.data(), false);
        }
    };
    // Asks the cube for its Direct3D texture at every call and doesn't keep the pointer. Nothing
    // is drawn in this test, so this request is what takes the place of a binding; keep it after
    // each upload.
    auto held = [&](int face, UINT level) {
        IDirect3DCubeTexture9* d3d =
            static_cast<IDirect3DCubeTexture9*>(static_cast<D3D9TextureCube*>(cube)->GetD3DTexture());
        return Held([&](D3DLOCKED_RECT* r) { return d3d->LockRect(D3DCUBEMAP_FACES(face), level, r, nullptr, D3DLOCK_READONLY); },
                    [&] { d3d->UnlockRect(D3DCUBEMAP_FACES(face), level); }, 4 >> level);
    };
    const std::vector<unsigned char> first = Pattern(4, 7), second = Pattern(2, 50), third = Pattern(4, 90);
    ASSERT_EQ(Failure([&] {
                  // The lower level goes first, so the top arrives when level 1 is already given
                  // and must leave it alone. Level 2 then comes from level 1 and not from the top.
                  upload(1, second);
                  upload(0, first);
              }),
              "");
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(held(face, 1), second) << "face " << face;
        EXPECT_EQ(held(face, 2), Halved(second, 2)) << "face " << face;
    }
    // Later, level 0 alone: the level given on purpose stays, the rest follows it.
    ASSERT_EQ(Failure([&] { upload(0, third); }), "");
    EXPECT_EQ(held(3, 0), third);
    EXPECT_EQ(held(3, 1), second);
    // Asked to make mipmaps, every level below is made from the top.
    ASSERT_EQ(Failure([&] { cube->GenerateMipmaps(); }), "");
    EXPECT_EQ(held(2, 1), Halved(third, 4));
    EXPECT_EQ(held(2, 2), Halved(Halved(third, 4), 2));
    // Made rather than given now, the lower levels follow the next top level.
    ASSERT_EQ(Failure([&] { upload(0, first); }), "");
    // Before GenerateMipmaps the same upload left level 1 as it was; now that level counts as made
    // and is filtered again from the new top. The checks in this part look at different faces, as
    // every upload went to all six.
    EXPECT_EQ(held(4, 1), Halved(first, 4));
    cube->Release();
}

TEST_F(D3D9DeviceTest, EachElementOfASamplerArrayReadsItsTexture)
{
    // Each element is read in a channel of its own, so the three together give white, and an
    // element bound to the wrong texture leaves its channel at 0.
    const char* pixelWithArray = R"(
sampler2D layers[3];
float4 psMain(float2 uv : TEXCOORD0) : COLOR
{
    return float4(tex2D(layers[0], uv).r, tex2D(layers[1], uv).g, tex2D(layers[2], uv).b, 1);
}
)";
    Program* program = nullptr;
    ASSERT_EQ(Failure([&] { program = MakeProgram(pixelWithArray); }), "");
    VertexBuffer* quad = Quad();
    Texture* textures[3];
    for (int t = 0; t < 3; ++t) {
        unsigned char texels[16] = {};
        for (int i = 0; i < 16; i += 4) {
            // Texture t is full in channel t, which runs from 0 to 2 and so stays clear of the
            // alpha at byte 3.
            texels[i + t] = 255;
            texels[i + 3] = 255;
        }
        Texture2D* texture = device->CreateTexture2D(2, 2, PixelFormatR8G8B8A8, false);
        texture->SetData(0, texels, true);
        // Kept as base Texture pointers, since the array overload of SetSampler takes a count and
        // an array of those.
        textures[t] = texture;
    }
    device->Clear(ClearColor, 0, 0, 0, 1, 1, 0);
    device->SetProgram(program);
    program->GetParameter("layers")->SetSampler(3, textures);
    device->Draw(0, 4);
    EXPECT_EQ(Pixel(32, 32), 0xFFFFFFu);
    for (Texture* t : textures) {
        t->Release();
    }
    quad->Release();
    layout->Release();
    ReleaseProgram(program);
}
