#include "halvex/graphics/opengl/GLFunctions.h"
#include "halvex/graphics/opengl/GLTextures.h"
#include "halvex/graphics/opengl/SDLGLDevice.h"
#include "halvex/platform/SDLWindow.h"
#include "halvex/utils/Exception.h"
#include "tests/support/FixedFunctionContext.h"

#include "tests/support/Expect.h"
#include "tests/support/ReadPixel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

using namespace Halvex;
using namespace Halvex::Graphics;

namespace {

using Testing::Releaser;

std::string Message(const std::function<void()>& f, int* code = nullptr)
{
    return Testing::ThrownMessage(f, code);
}

struct Vertex {
    float x, y, z;
    unsigned char r, g, b, a;
};

// A 64 x 64 window with an OpenGL device whose programs are fixed-function.
class GLDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) {
            GTEST_SKIP() << "no X display";
        }
        window.reset(new SDLWindow(64, 64, "device test", false));
        device.reset(new SDLGLDevice(window.get(), DepthStencilFormatD24S8, 0, 0, Testing::FixedFunctionContext::Make));
        program.reset(device->CreateProgram(nullptr, nullptr));
        device->SetProgram(program.get());
        const InputElement elements[2] = {{0, 0, 3, 0, DataTypeFloat32, 0}, {3, 0, 4, 12, DataTypeUInt8, 1}};
        layout.reset(device->CreateInputLayout(elements, 2));
        device->SetInputLayout(layout.get());
        RasterizerStateDesc raster = {1, 1, FrontFaceCounterClockwise, CullFaceNone, false};
        noCull.reset(device->CreateRasterizerState(&raster));
        device->SetRasterizerState(noCull.get());
    }

    // A vertex buffer of triangles covering the given clip-space rectangle in one colour.
    VertexBuffer* Quad(float x0, float y0, float x1, float y1, unsigned char r, unsigned char g, unsigned char b)
    {
        const Vertex v[6] = {{x0, y0, 0, r, g, b, 255}, {x1, y0, 0, r, g, b, 255}, {x1, y1, 0, r, g, b, 255},
                             {x0, y0, 0, r, g, b, 255}, {x1, y1, 0, r, g, b, 255}, {x0, y1, 0, r, g, b, 255}};
        VertexBuffer* buffer = device->CreateVertexBuffer(BufferModeStatic, sizeof v, sizeof(Vertex));
        buffer->SetData(v, 0, 0);
        return buffer;
    }

    std::unique_ptr<SDLWindow, Releaser> window;
    std::unique_ptr<SDLGLDevice, Releaser> device;
    std::unique_ptr<Program> program;
    std::unique_ptr<InputLayout> layout;
    std::unique_ptr<RasterizerState> noCull;
};

} // namespace

TEST(GLFunctions, TheTableHoldsEveryRequiredEntryPoint)
{
    EXPECT_EQ(GLFunctionCount(), 67);
    EXPECT_EQ(CompressedLevelSize(PixelFormatDXT1, 256, 256), 32768);
    EXPECT_EQ(CompressedLevelSize(PixelFormatDXT5, 256, 256), 65536);
}

TEST_F(GLDeviceTest, CreationRejectsDepthFormats)
{
    struct {
        int format;
        const char* message;
        int code;
    } cases[] = {{DepthStencilFormatD32F, "Depth buffer format not supported", 2},
                 {DepthStencilFormatReserved, "Depth buffer format not supported", 2},
                 {9, "DepthStencilFromat not recognized", 4}};
    for (auto c : cases) {
        int code = -1;
        EXPECT_EQ(Message([&] {
                      SDLGLDevice other(window.get(), DepthStencilFormat(c.format), 0, 0,
                                        Testing::FixedFunctionContext::Make);
                  },
                          &code),
                  c.message);
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(GLDeviceTest, ClearsAndDrawsIntoTheBackBuffer)
{
    device->Clear(ClearColor | ClearDepth, 0, 0, 1, 1, 1, 0);
    EXPECT_EQ(ReadPixel(5, 5), 0x0000FFu);
    std::unique_ptr<VertexBuffer> quad(Quad(-1, -1, 0, 0, 255, 0, 0));
    device->SetVertexBuffer(0, quad.get());
    device->Draw(0, 6);
    EXPECT_EQ(ReadPixel(10, 10), 0xFF0000u);  // lower-left quarter
    EXPECT_EQ(ReadPixel(50, 50), 0x0000FFu);

    // A new buffer on the same stream rebinds the layout to it.
    std::unique_ptr<VertexBuffer> other(Quad(0, 0, 1, 1, 0, 255, 0));
    device->SetVertexBuffer(0, other.get());
    device->Draw(0, 6);
    EXPECT_EQ(ReadPixel(50, 50), 0x00FF00u);
    EXPECT_TRUE(device->Present());
}

TEST_F(GLDeviceTest, IndexedDrawsStartAtTheIndexOffset)
{
    device->Clear(ClearColor | ClearDepth, 0, 0, 0, 1, 1, 0);
    EXPECT_EQ(Message([&] { device->DrawIndexed(0, 3, 0, 3); }), "Can not draw indexed geometry without an index buffer");
    std::unique_ptr<VertexBuffer> quad(Quad(-1, -1, 1, 1, 255, 255, 0));
    device->SetVertexBuffer(0, quad.get());
    // Indices 0-5 are a degenerate triangle pair; 6-11 the real quad.
    const uint16_t indices[12] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5};
    std::unique_ptr<IndexBuffer> ib(device->CreateIndexBuffer(BufferModeStatic, sizeof indices, IndexType16));
    ib->SetData(indices, 0, 0);
    device->SetIndexBuffer(ib.get());
    device->DrawIndexed(6, 6, 0, 6);
    EXPECT_EQ(ReadPixel(32, 32), 0xFFFF00u);
}

TEST_F(GLDeviceTest, DrawingNeedsAProgramAndALayout)
{
    struct Counter : Device::DrawCallListener {
        int calls = 0;
        void OnDrawCall() override { ++calls; }
    } counter;
    device->AddDrawCallListener(&counter);
    device->SetProgram(nullptr);
    int code = -1;
    EXPECT_EQ(Message([&] { device->Draw(0, 3); }, &code), "Attempting to draw something with no Program set");
    EXPECT_EQ(code, 3);
    EXPECT_EQ(counter.calls, 1);  // the listeners ran first
    device->SetProgram(program.get());
    device->SetInputLayout(nullptr);
    EXPECT_EQ(Message([&] { device->Draw(0, 3); }), "Attempting to draw something with no InputLayout set");
    device->SetInputLayout(layout.get());
    EXPECT_EQ(Message([&] { device->Draw(0, 3); }),
              "The current InputLayout reads from stream which has no bound VertexBuffer.");
    device->RemoveDrawCallListener(&counter);
}

TEST_F(GLDeviceTest, RenderTargetsCopiesAndTheirFailures)
{
    std::unique_ptr<Texture2D> color(device->CreateTexture2D(32, 32, PixelFormatR8G8B8A8, true));
    std::unique_ptr<Texture2D> depth(device->CreateTexture2D(32, 32, PixelFormatDepth16, true));
    Surface* colorSurface = color->GetSurface(0);
    const int before = GLDevice::CachedFramebufferCount();
    device->SetRenderTargets(1, &colorSurface, depth->GetSurface(0));
    EXPECT_EQ(device->GetRenderTargetStatus(), RenderTargetStatusComplete);
    int x, y, w, h;
    device->GetViewport(&x, &y, &w, &h);
    EXPECT_EQ(w, 32);
    device->Clear(ClearColor | ClearDepth, 1, 0, 0, 1, 1, 0);
    EXPECT_EQ(ReadPixel(3, 3), 0xFF0000u);
    device->SetRenderTargets(1, &colorSurface, depth->GetSurface(0));  // the same: nothing new
    EXPECT_EQ(GLDevice::CachedFramebufferCount(), before + 1);

    // A copy into a second texture, then that texture bound and read.
    std::unique_ptr<Texture2D> copy(device->CreateTexture2D(32, 32, PixelFormatR8G8B8A8, true));
    copy->GetSurface(0)->Copy(colorSurface, 0, 0, 32, 32, 0, 0, 32, 32, FilterModeLinear);
    Surface* copySurface = copy->GetSurface(0);
    device->SetRenderTargets(1, &copySurface, nullptr);
    EXPECT_EQ(ReadPixel(20, 20), 0xFF0000u);

    // Depth only.
    device->SetRenderTargets(0, nullptr, depth->GetSurface(0));
    EXPECT_EQ(device->GetRenderTargetStatus(), RenderTargetStatusComplete);
    EXPECT_EQ(device->GetDepthStencilBuffer(), depth->GetSurface(0));

    // Back to the window.
    Surface* back = device->GetBackBuffer();
    device->SetRenderTargets(1, &back, nullptr);
    device->GetViewport(&x, &y, &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(device->GetColorBufferCount(), 1);

    std::unique_ptr<Texture2D> plain(device->CreateTexture2D(32, 32, PixelFormatR8G8B8A8, false));
    Surface* both[2] = {colorSurface, back};
    const struct {
        std::function<void()> call;
        const char* message;
    } failures[] = {
        {[&] { device->SetRenderTargets(2, both, nullptr); },
         "Can't bind the back buffer as a color buffer unless it is the only color buffer"},
        {[&] { depth->GetSurface(0)->Copy(colorSurface, 0, 0, 1, 1, 0, 0, 1, 1, FilterModePoint); },
         "Surface::Copy(): Source/destination buffer is of incompatible types."},
        {[&] { plain->GetSurface(0)->Copy(colorSurface, 0, 0, 1, 1, 0, 0, 1, 1, FilterModePoint); },
         "Surface::Copy(): both source and destination surfaces must be renderable"},
        {[&] { copySurface->Copy(colorSurface, 0, 0, 1, 1, 0, 0, 1, 1, FilterModeNone); },
         "Surface::Copy(): invalid filter mode"},
        {[&] { delete device->CreateTexture3D(4, 4, 4, PixelFormatR8G8B8A8, false); },
         "This backend does not support 3d textures"},
        {[&] { delete device->CreateTexture2D(4, 4, PixelFormatFloatR16, false); },
         "Device does not support PixelFormatFloatR16 under OpenGL"},
        {[&] { plain->GetSurface(0); delete device->CreateSurface(4, 4, PixelFormatLuminance8, 0); },
         "Unsupported surface format"},
        {[&] { color->SetData(0, nullptr, false); }, "SetData() not allowed on renderable textures"},
        {[&] {
             SamplerStateDesc d = {FilterModeNone, FilterModeLinear, FilterModeNone, 0, 0, 0};
             delete device->CreateSamplerState(&d);
         },
         "Illegal filter mode enum"},
        {[&] { device->SetPrimitiveType(PrimitiveType(9)); }, "Invalid primitive type enum"},
    };
    for (const auto& f : failures) {
        EXPECT_EQ(Message(f.call), f.message);
    }
}

TEST_F(GLDeviceTest, BuffersLockAndTexturesUpload)
{
    std::unique_ptr<VertexBuffer> buffer(device->CreateVertexBuffer(BufferModeDynamic, 16, 4));
    const int values[4] = {1, 2, 3, 4};
    buffer->SetData(values, 0, 0);
    int* mapped = static_cast<int*>(buffer->Lock(LockModeReadWrite, 4, 0));
    EXPECT_EQ(mapped[0], 2);
    EXPECT_EQ(Message([&] { buffer->Lock(LockModeReadOnly, 0, 0); }), "Buffer allready locked");
    buffer->Unlock();

    // One DXT1 block of pure red, decoded back by the driver.
    const unsigned char block[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    std::unique_ptr<Texture2D> dxt(device->CreateTexture2D(4, 4, PixelFormatDXT1, false));
    dxt->SetData(0, block, false);
    unsigned char texels[4 * 4 * 4] = {};
    glBindTexture(GL_TEXTURE_2D, static_cast<GLTexture2D*>(dxt.get())->name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(texels[0], 255);
    EXPECT_EQ(texels[1], 0);
    EXPECT_EQ(texels[4 * 15 + 0], 255);

    std::unique_ptr<TextureCube> cube(device->CreateTextureCube(8, PixelFormatR8G8B8A8, false));
    std::vector<unsigned char> face(8 * 8 * 4, 200);
    cube->SetData(TextureFaceNegativeY, 0, face.data(), true);
    Surface* level1 = cube->GetSurface(TextureFaceNegativeY, 1);
    EXPECT_EQ(level1->GetWidth(), 4);
    EXPECT_EQ(cube->GetSurface(TextureFaceNegativeY, 1), level1);
}
