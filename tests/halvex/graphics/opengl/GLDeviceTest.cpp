/*
 * Draws, clears, copies and reads back with a real OpenGL device to check the contract of the
 * graphics interface, including the messages and codes of its failures. One fixture holds a
 * window, a device and the state a draw needs: a fixed-function program, an input layout and a
 * rasterizer state. A second one builds on it, draws into a small texture instead of the window,
 * and checks blending, depth, stencil and culling case by case. The device keeps the state last
 * set, so states made inside a test must be unbound before they are freed. Results are judged by
 * the pixels, depth and stencil read from the bound target.
 */
#include "halvex/graphics/opengl/GLFunctions.h"
#include "halvex/graphics/opengl/GLTextures.h"
#include "halvex/graphics/opengl/SDLGLDevice.h"
#include "halvex/platform/SDLWindow.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/Ref.h"
#include "tests/support/FixedFunctionContext.h"

#include "tests/support/Expect.h"
#include "tests/support/ReadPixel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>
#include <functional>
#include <memory>

using namespace Halvex;
using namespace Halvex::Graphics;

namespace {


// Turns a refused call into the text of its exception, so that a failure can be compared in one
// line.
std::string Message(const std::function<void()>& f, int* code = nullptr)
{
    return Testing::ThrownMessage(f, code);
}

// The input layout and the buffers' stride rely on this form: three floats take 12 bytes, the four
// colour bytes follow at offset 12, and a vertex is 16 bytes. A change here needs the same change
// in the layout's elements.
struct Vertex {
    float x, y, z;
    unsigned char r, g, b, a;
};

// A 64 x 64 window with an OpenGL device whose programs are fixed-function.
class GLDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops before the window is made, so the device may still be null when TearDown runs.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display: run it under xvfb-run";
        window.Reset(new SDLWindow(64, 64, "device test", false));
        device.Reset(new SDLGLDevice(window.Get(), DepthStencilFormatD24S8, 0, 0, Testing::FixedFunctionContext::Make));
        // No shaders are needed, as the fixed-function context draws with OpenGL's built-in
        // stages. A program must still be set before a draw is allowed.
        program.reset(device->CreateProgram(nullptr, nullptr));
        device->SetProgram(program.get());
        // The first element takes three floats from offset 0 and the second four bytes from offset
        // 12, which matches Vertex.
        const InputElement elements[2] = {{0, 0, 3, 0, DataTypeFloat32, 0}, {3, 0, 4, 12, DataTypeUInt8, 1}};
        layout.reset(device->CreateInputLayout(elements, 2));
        device->SetInputLayout(layout.get());
        // Without culling, the winding of the triangles can't make a draw vanish in the tests that
        // are about something else.
        RasterizerStateDesc raster = {1, 1, FrontFaceCounterClockwise, CullFaceNone, false};
        noCull.reset(device->CreateRasterizerState(&raster));
        device->SetRasterizerState(noCull.get());
    }

    // A vertex buffer of triangles covering the given clip-space rectangle in one colour.
    VertexBuffer* Quad(float x0, float y0, float x1, float y1, unsigned char r, unsigned char g, unsigned char b)
    {
        // Two triangles share the diagonal from the lower left to the upper right corner. The
        // coordinates are clip space with z at 0, so in the 64-pixel window x from -1 to 0 covers
        // pixels 0 to 31.
        const Vertex v[6] = {{x0, y0, 0, r, g, b, 255}, {x1, y0, 0, r, g, b, 255}, {x1, y1, 0, r, g, b, 255},
                             {x0, y0, 0, r, g, b, 255}, {x1, y1, 0, r, g, b, 255}, {x0, y1, 0, r, g, b, 255}};
        VertexBuffer* buffer = device->CreateVertexBuffer(BufferModeStatic, sizeof v, sizeof(Vertex));
        // A size of 0 stands for the whole buffer. The caller owns the buffer returned.
        buffer->SetData(v, 0, 0);
        return buffer;
    }

    // The device is declared after the window and before the objects it makes, so that
    // destruction, which runs backwards, frees those objects first and the window last.
    Halvex::Ref<SDLWindow> window;
    Halvex::Ref<SDLGLDevice> device;
    std::unique_ptr<Program> program;
    std::unique_ptr<InputLayout> layout;
    std::unique_ptr<RasterizerState> noCull;
};

} // namespace

TEST(GLFunctions, TheTableHoldsEveryRequiredEntryPoint)
{
    EXPECT_EQ(GLFunctionCount(), 67);
    // DXT1 stores each block of 4 x 4 texels in 8 bytes: 64 by 64 blocks make 32768. DXT5 takes 16
    // bytes a block, hence twice as much.
    EXPECT_EQ(CompressedLevelSize(PixelFormatDXT1, 256, 256), 32768);
    EXPECT_EQ(CompressedLevelSize(PixelFormatDXT5, 256, 256), 65536);
}

TEST_F(GLDeviceTest, CreationRejectsDepthFormats)
{
    struct {
        // An int, because the last case uses 9 to stand for a format that is not in the
        // enumeration.
        int format;
        const char* message;
        int code;
    } cases[] = {{DepthStencilFormatD32F, "Depth buffer format not supported", 2},
                 {DepthStencilFormatReserved, "Depth buffer format not supported", 2},
                 {9, "DepthStencilFromat not recognized", 4}};
    for (auto c : cases) {
        int code = -1;
        EXPECT_EQ(Message([&] {
                      // A second device on the fixture's window. It must throw in its constructor,
                      // so no object is left behind.
                      SDLGLDevice other(window.Get(), DepthStencilFormat(c.format), 0, 0,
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
    // The pixel is read as red, green and blue from the highest byte down, so this is pure blue.
    EXPECT_EQ(ReadPixel(5, 5), 0x0000FFu);
    // Covers pixels 0 to 31 both ways, with the origin at the lower left as in OpenGL. The pixel
    // at 10 is therefore inside and the one at 50 still shows the clear colour.
    std::unique_ptr<VertexBuffer> quad(Quad(-1, -1, 0, 0, 255, 0, 0));
    device->SetVertexBuffer(0, quad.get());
    device->Draw(0, 6);
    EXPECT_EQ(ReadPixel(10, 10), 0xFF0000u);  // lower-left quarter
    EXPECT_EQ(ReadPixel(50, 50), 0x0000FFu);

    // A new buffer on the same stream rebinds the layout to it.
    std::unique_ptr<VertexBuffer> other(Quad(0, 0, 1, 1, 0, 255, 0));
    device->SetVertexBuffer(0, other.get());
    device->Draw(0, 6);
    // Had the layout stayed on the first buffer, this draw would have painted the lower-left
    // quarter again and left this pixel blue.
    EXPECT_EQ(ReadPixel(50, 50), 0x00FF00u);
    EXPECT_TRUE(device->Present());
}

TEST_F(GLDeviceTest, IndexedDrawsStartAtTheIndexOffset)
{
    device->Clear(ClearColor | ClearDepth, 0, 0, 0, 1, 1, 0);
    // Checked before an index buffer is set; later in the test the same device has one.
    EXPECT_EQ(Message([&] { device->DrawIndexed(0, 3, 0, 3); }), "Can not draw indexed geometry without an index buffer");
    std::unique_ptr<VertexBuffer> quad(Quad(-1, -1, 1, 1, 255, 255, 0));
    device->SetVertexBuffer(0, quad.get());
    // Indices 0-5 are a degenerate triangle pair; 6-11 the real quad.
    const uint16_t indices[12] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5};
    std::unique_ptr<IndexBuffer> ib(device->CreateIndexBuffer(BufferModeStatic, sizeof indices, IndexType16));
    ib->SetData(indices, 0, 0);
    device->SetIndexBuffer(ib.get());
    // Starts at index 6. If the offset were ignored, the six zeros would be drawn, which cover
    // nothing, and the pixel would keep the clear colour 0x00FFFF.
    device->DrawIndexed(6, 6, 0, 6);
    EXPECT_EQ(ReadPixel(32, 32), 0xFFFF00u);
}

TEST_F(GLDeviceTest, DrawingNeedsAProgramAndALayout)
{
    // Counts the calls it gets. It lives on the stack while the device holds its address, so it
    // must be removed before the test ends.
    struct Counter : Device::DrawCallListener {
        int calls = 0;
        void OnDrawCall() override { ++calls; }
    } counter;
    device->AddDrawCallListener(&counter);
    device->SetProgram(nullptr);
    int code = -1;
    EXPECT_EQ(Message([&] { device->Draw(0, 3); }, &code), "Attempting to draw something with no Program set");
    EXPECT_EQ(code, 3);
    // The draw was refused and yet counted, so a listener can't take a call to mean that something
    // was drawn.
    EXPECT_EQ(counter.calls, 1);  // the listeners ran first
    device->SetProgram(program.get());
    // The checks are met one at a time, in the order program, layout, vertex buffer. Each step
    // repairs the last fault so that the next one shows.
    device->SetInputLayout(nullptr);
    EXPECT_EQ(Message([&] { device->Draw(0, 3); }), "Attempting to draw something with no InputLayout set");
    device->SetInputLayout(layout.get());
    // The fixture binds no vertex buffer, so the layout reads from an empty stream here.
    EXPECT_EQ(Message([&] { device->Draw(0, 3); }),
              "The current InputLayout reads from stream which has no bound VertexBuffer.");
    device->RemoveDrawCallListener(&counter);
}

TEST_F(GLDeviceTest, RenderTargetsCopiesAndTheirFailures)
{
    std::unique_ptr<Texture2D> color(device->CreateTexture2D(32, 32, PixelFormatR8G8B8A8, true));
    std::unique_ptr<Texture2D> depth(device->CreateTexture2D(32, 32, PixelFormatDepth16, true));
    // The surface belongs to its texture: it is used as a plain pointer and never deleted, and the
    // texture must outlive it.
    Surface* colorSurface = color->GetSurface(0);
    // The count is shared by all devices, so the test looks at the difference and not at the
    // number itself.
    const int before = GLDevice::CachedFramebufferCount();
    device->SetRenderTargets(1, &colorSurface, depth->GetSurface(0));
    EXPECT_EQ(device->GetRenderTargetStatus(), RenderTargetStatusComplete);
    int x, y, w, h;
    device->GetViewport(&x, &y, &w, &h);
    // Setting a target also sets the viewport to the target's size. Going back to the window
    // further down must likewise restore 64.
    EXPECT_EQ(w, 32);
    device->Clear(ClearColor | ClearDepth, 1, 0, 0, 1, 1, 0);
    EXPECT_EQ(ReadPixel(3, 3), 0xFF0000u);
    device->SetRenderTargets(1, &colorSurface, depth->GetSurface(0));  // the same: nothing new
    // Two calls with the same surfaces make one framebuffer: the second finds the first in the
    // cache.
    EXPECT_EQ(GLDevice::CachedFramebufferCount(), before + 1);

    // A copy into a second texture, then that texture bound and read.
    std::unique_ptr<Texture2D> copy(device->CreateTexture2D(32, 32, PixelFormatR8G8B8A8, true));
    // The copy is called on the destination and given the source.
    copy->GetSurface(0)->Copy(colorSurface, 0, 0, 32, 32, 0, 0, 32, 32, FilterModeLinear);
    Surface* copySurface = copy->GetSurface(0);
    device->SetRenderTargets(1, &copySurface, nullptr);
    // The second texture was never cleared or drawn to, so the red can only have come through the
    // copy.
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

    // Not renderable, unlike the textures above, which makes it the wrong partner for a copy.
    std::unique_ptr<Texture2D> plain(device->CreateTexture2D(32, 32, PixelFormatR8G8B8A8, false));
    Surface* both[2] = {colorSurface, back};
    // Each entry makes one forbidden call. The functions hold references to the locals above, so
    // the table can't outlive this scope.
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
             // The first filter may not be none, though the third may, as a texture can do without
             // mip levels.
             SamplerStateDesc d = {FilterModeNone, FilterModeLinear, FilterModeNone, 0, 0, 0};
             delete device->CreateSamplerState(&d);
         },
         "Illegal filter mode enum"},
        {[&] { device->SetPrimitiveType(PrimitiveType(9)); }, "Invalid primitive type enum"},
    };
    // Where a call would create something, it deletes the result, so a missing exception fails the
    // comparison without a leak.
    for (const auto& f : failures) {
        EXPECT_EQ(Message(f.call), f.message);
    }
}

TEST_F(GLDeviceTest, BuffersLockAndTexturesUpload)
{
    std::unique_ptr<VertexBuffer> buffer(device->CreateVertexBuffer(BufferModeDynamic, 16, 4));
    const int values[4] = {1, 2, 3, 4};
    buffer->SetData(values, 0, 0);
    // The offset is in bytes: 4 skips one int, so the first value seen through the pointer is the
    // second one stored.
    int* mapped = static_cast<int*>(buffer->Lock(LockModeReadWrite, 4, 0));
    EXPECT_EQ(mapped[0], 2);
    // The buffer is still locked from above, and a second lock is refused even though it only
    // wants to read.
    EXPECT_EQ(Message([&] { buffer->Lock(LockModeReadOnly, 0, 0); }), "Buffer allready locked");
    buffer->Unlock();

    // One DXT1 block of pure red, decoded back by the driver.
    const unsigned char block[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    std::unique_ptr<Texture2D> dxt(device->CreateTexture2D(4, 4, PixelFormatDXT1, false));
    dxt->SetData(0, block, false);
    unsigned char texels[4 * 4 * 4] = {};
    // Goes past the device to OpenGL, because the interface is not what is tested here: the
    // texture object itself must hold the decoded image.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLTexture2D*>(dxt.get())->name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(texels[0], 255);
    EXPECT_EQ(texels[1], 0);
    // Texel 15 is the last of the sixteen, with its red at byte 60, so the whole block was decoded
    // and not only its first texel.
    EXPECT_EQ(texels[4 * 15 + 0], 255);

    std::unique_ptr<TextureCube> cube(device->CreateTextureCube(8, PixelFormatR8G8B8A8, false));
    std::vector<unsigned char> face(8 * 8 * 4, 200);
    cube->SetData(TextureFaceNegativeY, 0, face.data(), true);
    Surface* level1 = cube->GetSurface(TextureFaceNegativeY, 1);
    EXPECT_EQ(level1->GetWidth(), 4);
    // Asking again returns the same surface, which belongs to the cube and is not deleted here.
    EXPECT_EQ(cube->GetSurface(TextureFaceNegativeY, 1), level1);
}

TEST_F(GLDeviceTest, LevelSurfacesAndIndexTypesFollowTheContract)
{
    std::unique_ptr<Texture2D> texture(device->CreateTexture2D(256, 128, PixelFormatR8G8B8A8, true));
    // Each level halves both sides, so level 2 of 256 x 128 is 64 x 32.
    Surface* level2 = texture->GetSurface(2);
    EXPECT_EQ(level2->GetWidth(), 64);
    EXPECT_EQ(level2->GetHeight(), 32);
    EXPECT_EQ(texture->GetSurface(2), level2);
    // The third case passes a value outside the enumeration. It is not refused: such a buffer
    // reports 32-bit indices.
    const struct {
        IndexType requested, reported;
    } indexTypes[] = {{IndexType16, IndexType16}, {IndexType32, IndexType32}, {IndexType(7), IndexType32}};
    for (const auto& c : indexTypes) {
        std::unique_ptr<IndexBuffer> indices(device->CreateIndexBuffer(BufferModeStatic, 12, c.requested));
        EXPECT_EQ(indices->GetIndexType(), c.reported) << c.requested;
    }
}

namespace {

// Rounds to the nearest byte by adding a half before the cast cuts off the fraction: 0.5 gives
// 127.5, then 128. The value must lie between 0 and 1, as nothing is clamped.
unsigned char Byte(float v) { return (unsigned char)(v * 255.0f + 0.5f); }

float ReadDepth(int x, int y)
{
    // No stored depth can be -1, so a read that fails does not pass for a real value.
    float depth = -1;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

// Like the other readers, it looks at the framebuffer bound at the time, so a test must bind the
// target it wants to inspect.
int ReadStencil(int x, int y)
{
    unsigned char stencil = 0;
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    return stencil;
}

// Gives the alpha as well, which the blending test needs. The result is in ints so that failures
// print numbers and not characters.
std::array<int, 4> ReadRgba(int x, int y)
{
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST_F(GLDeviceTest, ClearClearsWhateverTheLastDrawWrote)
{
    // The four flags at the end forbid writing to red, green, blue and alpha.
    BlendStateDesc noWrites = {false, BlendOperandOne, BlendOperandZero, BlendOperandOne, BlendOperandZero,
                               false, false, false, false};
    // The depth test is on and lets each fragment through, so only the forbidden writing can keep
    // the depth unchanged.
    DepthStencilStateDesc noDepthWrites = {true, CompareFunctionAlways, false, false, CompareFunctionAlways, 0,
                                           ~0u, 0, StencilOperationKeep, StencilOperationKeep, StencilOperationKeep};
    // Kept so that they can be set again at the end: the two states made here are freed with the
    // test and may not stay bound.
    BlendState* defaultBlend = device->GetBlendState();
    DepthStencilState* defaultDepth = device->GetDepthStencilState();
    std::unique_ptr<BlendState> blend(device->CreateBlendState(&noWrites));
    std::unique_ptr<DepthStencilState> depth(device->CreateDepthStencilState(&noDepthWrites));
    device->Clear(ClearColor | ClearDepth | ClearStencil, 0, 0, 1, 1, 1, 0);
    std::unique_ptr<VertexBuffer> quad(Quad(-1, -1, 1, 1, 255, 0, 0));
    device->SetVertexBuffer(0, quad.get());
    device->SetBlendState(blend.get());
    device->SetDepthStencilState(depth.get());
    device->Draw(0, 6);
    // The red quad covered the window but could not write, so the clear colour shows that the
    // masks really were in force.
    EXPECT_EQ(ReadPixel(5, 5), 0x0000FFu);

    // In OpenGL a clear obeys the write masks, and the draw above left them closed. The device has
    // to open them first, or the old blue and the old depth would remain.
    device->Clear(ClearColor | ClearDepth | ClearStencil, 0, 1, 0, 1, 0.25f, 3);
    EXPECT_EQ(ReadPixel(5, 5), 0x00FF00u);
    EXPECT_NEAR(ReadDepth(5, 5), 0.25f, 1e-4);
    EXPECT_EQ(ReadStencil(5, 5), 3);

    // The next draw applies its masks again: nothing may reach the picture.
    device->Draw(0, 6);
    EXPECT_EQ(ReadPixel(5, 5), 0x00FF00u);
    EXPECT_NEAR(ReadDepth(5, 5), 0.25f, 1e-4);
    device->SetBlendState(defaultBlend);
    device->SetDepthStencilState(defaultDepth);
}

TEST_F(GLDeviceTest, PackedDepthStencilTargetsAndCopies)
{
    std::unique_ptr<Texture2D> color(device->CreateTexture2D(16, 16, PixelFormatR8G8B8A8, true));
    std::unique_ptr<Texture2D> depthTexture(device->CreateTexture2D(16, 16, PixelFormatDepth24Stencil8, true));
    // Unlike the surface of a texture, this one stands alone and belongs to the caller.
    std::unique_ptr<Surface> depthBuffer(device->CreateSurface(16, 16, PixelFormatDepth24Stencil8, 0));
    Surface* colorSurface = color->GetSurface(0);
    device->SetRenderTargets(1, &colorSurface, depthTexture->GetSurface(0));
    ASSERT_EQ(device->GetRenderTargetStatus(), RenderTargetStatusComplete);
    device->Clear(ClearColor | ClearDepth | ClearStencil, 0, 0, 0, 1, 0.25f, 7);

    // Texture to render buffer, then the render buffer bound and read back.
    depthBuffer->Copy(depthTexture->GetSurface(0), 0, 0, 16, 16, 0, 0, 16, 16, FilterModeLinear);
    device->SetRenderTargets(1, &colorSurface, depthBuffer.get());
    ASSERT_EQ(device->GetRenderTargetStatus(), RenderTargetStatusComplete);
    // The copy asked for linear filtering, which OpenGL's framebuffer blit refuses for depth and
    // stencil. Both values arriving shows that the device does not simply pass the filter on.
    EXPECT_NEAR(ReadDepth(8, 8), 0.25f, 1e-4);
    EXPECT_EQ(ReadStencil(8, 8), 7);

    // And back into a second texture.
    std::unique_ptr<Texture2D> second(device->CreateTexture2D(16, 16, PixelFormatDepth24Stencil8, true));
    // Clears the render buffer, which is bound now, to new values. The first texture still holds
    // 0.25 and 7, so the checks below can tell which source was copied.
    device->Clear(ClearDepth | ClearStencil, 0, 0, 0, 1, 0.75f, 9);
    second->GetSurface(0)->Copy(depthBuffer.get(), 0, 0, 16, 16, 0, 0, 16, 16, FilterModePoint);
    device->SetRenderTargets(1, &colorSurface, second->GetSurface(0));
    EXPECT_NEAR(ReadDepth(3, 3), 0.75f, 1e-4);
    EXPECT_EQ(ReadStencil(3, 3), 9);

    // A blit OpenGL refuses (a multisampled source scaled) is the device's exception, not a silent success.
    std::unique_ptr<Surface> multisampled(device->CreateSurface(16, 16, PixelFormatR8G8B8A8, 4));
    int code = -1;
    // A blit that resolves samples may not change the size, and 16 to 8 does. OpenGL reports this
    // as an invalid operation, 0x0502.
    EXPECT_EQ(Message([&] { colorSurface->Copy(multisampled.get(), 0, 0, 16, 16, 0, 0, 8, 8, FilterModeLinear); },
                      &code),
              "Surface::Copy(): the copy failed (OpenGL error 0x0502)");
    EXPECT_EQ(code, ErrorApiCall);
}

TEST_F(GLDeviceTest, PartialBufferWritesKeepTheBuffer)
{
    // 64 bytes, so that the two writes of 16 leave untouched bytes between and after them.
    std::unique_ptr<VertexBuffer> buffer(device->CreateVertexBuffer(BufferModeDynamic, 64, 4));
    std::vector<unsigned char> ones(64, 1), twos(16, 2), threes(16, 3);
    buffer->SetData(ones.data(), 0, 0);
    // The arguments are offset and size: this replaces bytes 0 to 15 and the next call bytes 32 to
    // 47.
    buffer->SetData(twos.data(), 0, 16);
    buffer->SetData(threes.data(), 32, 16);
    // A short write may not shrink the buffer to the size of what was written.
    EXPECT_EQ(buffer->GetSize(), 64);
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer->Lock(LockModeReadOnly, 0, 0));
    // Copied before the unlock, since the mapped pointer is no longer good after it.
    std::vector<unsigned char> read(bytes, bytes + 64);
    buffer->Unlock();
    std::vector<unsigned char> expected(64, 1);
    // The result is sixteen twos, sixteen ones, sixteen threes and sixteen ones. A write that
    // replaced the whole store would lose the ones.
    std::fill(expected.begin(), expected.begin() + 16, 2);
    std::fill(expected.begin() + 32, expected.begin() + 48, 3);
    EXPECT_EQ(read, expected);
}

// Each row of the translation tables, drawn: a swapped or wrong row changes a pixel.
class GLStatesTest : public GLDeviceTest {
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        // A fatal failure in the base only returns from the base, so without this check the code
        // below would use a null device.
        if (HasFatalFailure()) {
            return;
        }
        color.reset(device->CreateTexture2D(8, 8, PixelFormatR8G8B8A8, true));
        depthStencil.reset(device->CreateTexture2D(8, 8, PixelFormatDepth24Stencil8, true));
        Surface* target = color->GetSurface(0);
        device->SetRenderTargets(1, &target, depthStencil->GetSurface(0));
        // Taken before a test sets its own states, as TearDown needs them to put the device back.
        defaultBlend = device->GetBlendState();
        defaultDepth = device->GetDepthStencilState();
    }

    // Hides the base's function of the same name: this one covers the whole target and leaves
    // depth, colour with alpha, and winding to the caller. The caller owns the buffer.
    VertexBuffer* Quad(float z, const unsigned char rgba[4], bool clockwise = false)
    {
        Vertex v[6] = {{-1, -1, z}, {1, -1, z}, {1, 1, z}, {-1, -1, z}, {1, 1, z}, {-1, 1, z}};
        for (Vertex& x : v) {
            x.r = rgba[0], x.g = rgba[1], x.b = rgba[2], x.a = rgba[3];
        }
        // Swapping the second and third corner of each triangle turns its winding round but covers
        // the same pixels.
        if (clockwise) {
            std::swap(v[1], v[2]);
            std::swap(v[4], v[5]);
        }
        VertexBuffer* buffer = device->CreateVertexBuffer(BufferModeStatic, sizeof v, sizeof(Vertex));
        buffer->SetData(v, 0, 0);
        return buffer;
    }

    // Makes the three states from their descriptions, binds them and draws the quad, so that a
    // test states in one call what it depends on.
    void Draw(VertexBuffer* quad, const BlendStateDesc& b, const DepthStencilStateDesc& d,
              const RasterizerStateDesc& r)
    {
        // The states live as long as the test: the device compares the state
        // it applied last by address, which a freed one could share with a new one.
        blends.emplace_back(device->CreateBlendState(&b));
        depths.emplace_back(device->CreateDepthStencilState(&d));
        rasters.emplace_back(device->CreateRasterizerState(&r));
        device->SetBlendState(blends.back().get());
        device->SetDepthStencilState(depths.back().get());
        device->SetRasterizerState(rasters.back().get());
        device->SetVertexBuffer(0, quad);
        device->Draw(0, 6);
    }

    void TearDown() override
    {
        // Null if the base's SetUp stopped early. This runs before the members are destroyed, and
        // the rasterizer state set here belongs to the base, so it outlives the ones made in Draw.
        if (device) {
            // Unbind the test's states before they go.
            device->SetBlendState(defaultBlend);
            device->SetDepthStencilState(defaultDepth);
            device->SetRasterizerState(noCull.get());
            device->Clear(ClearColor, 0, 0, 0, 0, 1, 0);
        }
    }

    // With blending off and all channels written, the quad's colour lands unchanged. These
    // constants are the neutral settings, and a test changes only the part it is about.
    static constexpr BlendStateDesc replace = {false, 1, 0, 1, 0, true, true, true, true};
    static constexpr DepthStencilStateDesc noDepth = {false, CompareFunctionAlways, false, false,
                                                      CompareFunctionAlways, 0, ~0u, ~0u,
                                                      StencilOperationKeep, StencilOperationKeep,
                                                      StencilOperationKeep};
    static constexpr RasterizerStateDesc noCulling = {1, 1, FrontFaceCounterClockwise, CullFaceNone, false};

    std::unique_ptr<Texture2D> color, depthStencil;
    // These only grow during a test, and their states are freed together after TearDown has
    // unbound them.
    std::vector<std::unique_ptr<BlendState>> blends;
    std::vector<std::unique_ptr<DepthStencilState>> depths;
    std::vector<std::unique_ptr<RasterizerState>> rasters;
    BlendState* defaultBlend = nullptr;
    DepthStencilState* defaultDepth = nullptr;
};

TEST_F(GLStatesTest, BlendOperands)
{
    // The values differ between the channels and between source and destination, so that a wrong
    // factor moves at least one channel by more than the tolerance.
    const float source[4] = {0.9f, 0.5f, 0.3f, 0.6f}, destination[4] = {0.2f, 0.7f, 0.4f, 0.3f};
    const unsigned char sourceBytes[4] = {Byte(source[0]), Byte(source[1]), Byte(source[2]), Byte(source[3])};
    std::unique_ptr<VertexBuffer> quad(Quad(0, sourceBytes));
    // The factor each operand stands for, per channel.
    auto factor = [&](int operand, int c) -> float {
        const float s = source[c], d = destination[c], sa = source[3], da = destination[3];
        // The order must follow the numbers of the blend operands, from zero at 0 to one minus the
        // destination colour at 9, because the operand is used as the index.
        const float factors[10] = {0, 1, sa, 1 - sa, s, 1 - s, da, 1 - da, d, 1 - d};
        return factors[operand];
    };
    for (int operand = BlendOperandZero; operand <= BlendOperandOneMinusDestinationColor; ++operand) {
        // The other side gets the factor zero, so the result is a single product. Operand 2 as the
        // source factor gives red 0.9 * 0.6 = 0.54, about 138 of 255.
        for (bool asSource : {true, false}) {
            // Clears each time, as the previous draw has changed the colour that serves as
            // destination.
            device->Clear(ClearColor, destination[0], destination[1], destination[2], destination[3], 1, 0);
            const int zero = BlendOperandZero;
            const BlendStateDesc b = asSource
                                         ? BlendStateDesc{true, operand, zero, operand, zero, true, true, true, true}
                                         : BlendStateDesc{true, zero, operand, zero, operand, true, true, true, true};
            Draw(quad.get(), b, noDepth, noCulling);
            const std::array<int, 4> got = ReadRgba(4, 4);
            for (int c = 0; c < 4; ++c) {
                const float expected = (asSource ? source[c] : destination[c]) * factor(operand, c);
                // Source, destination and result are each rounded to a byte, so a difference of up
                // to 3 is accepted.
                EXPECT_NEAR(got[c], expected * 255, 3) << "operand " << operand << (asSource ? " source" : " dest")
                                                       << " channel " << c;
            }
        }
    }
}

TEST_F(GLStatesTest, DepthCompareFunctions)
{
    const unsigned char white[4] = {255, 255, 255, 255};
    std::unique_ptr<VertexBuffer> reference(Quad(0, white));
    // With OpenGL's usual depth range these are stored as 0.25, 0.5 and 0.75, so the reference at
    // 0 lies in the middle.
    const float depths[3] = {-0.5f, 0, 0.5f};  // nearer, equal, farther than the reference
    // Whether a fragment nearer, as near and farther than the stored depth passes.
    const struct {
        CompareFunction function;
        bool passes[3];
    } cases[] = {
        {CompareFunctionAlways, {true, true, true}},     {CompareFunctionLess, {true, false, false}},
        {CompareFunctionLessEqual, {true, true, false}}, {CompareFunctionEqual, {false, true, false}},
        {CompareFunctionNotEqual, {true, false, true}},  {CompareFunctionGreaterEqual, {false, true, true}},
        {CompareFunctionGreater, {false, false, true}},  {CompareFunctionNever, {false, false, false}},
    };
    const unsigned char red[4] = {255, 0, 0, 255};
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i) {
            device->Clear(ClearColor | ClearDepth, 0, 0, 0, 1, 1, 0);
            // The test has to be on even to lay down the reference, because OpenGL writes no depth
            // while it is off. The comparison stays at always, so the reference is never rejected.
            DepthStencilStateDesc write = noDepth;
            write.depthTestEnable = true;
            write.depthWriteEnable = true;
            Draw(reference.get(), replace, write, noCulling);
            std::unique_ptr<VertexBuffer> quad(Quad(depths[i], red));
            DepthStencilStateDesc test = write;
            test.depthCompare = c.function;
            Draw(quad.get(), replace, test, noCulling);
            // Red means the second quad passed and white that it was rejected. Black would mean
            // that the reference itself was missing, so that fault can't pass for a rejection.
            EXPECT_EQ(ReadPixel(4, 4), c.passes[i] ? 0xFF0000u : 0xFFFFFFu) << "function " << c.function << " depth "
                                                                            << depths[i];
        }
    }
}

TEST_F(GLStatesTest, StencilOperationsInEachSlot)
{
    const unsigned char red[4] = {255, 0, 0, 255};
    std::unique_ptr<VertexBuffer> quad(Quad(0, red));
    // Starting from 5 the six results all differ, so no two operations can be confused. Invert
    // flips the eight bits of 5, which gives 250.
    const struct {
        StencilOperation operation;
        int result;  // from 5, with reference 9
    } cases[] = {{StencilOperationZero, 0},      {StencilOperationKeep, 5},      {StencilOperationReplace, 9},
                 {StencilOperationIncrement, 6}, {StencilOperationDecrement, 4}, {StencilOperationInvert, 250}};
    // The three moments at which OpenGL changes the stencil: the stencil test fails, it passes but
    // the depth test fails, or both pass.
    enum Slot { Fail, DepthFail, Pass };
    for (const auto& c : cases) {
        for (Slot slot : {Fail, DepthFail, Pass}) {
            device->Clear(ClearColor | ClearDepth | ClearStencil, 0, 0, 0, 1, 1, 5);
            // The comparisons steer the fragment to the wanted slot: a stencil test that never
            // passes, a depth test that never passes, or both always passing. The other two slots
            // keep the value, so an operation put in the wrong slot leaves 5.
            DepthStencilStateDesc d = {true, slot == DepthFail ? CompareFunctionNever : CompareFunctionAlways, true,
                                       true, slot == Fail ? CompareFunctionNever : CompareFunctionAlways, 9, ~0u,
                                       ~0u, StencilOperationKeep, StencilOperationKeep, StencilOperationKeep};
            (slot == Fail ? d.stencilFail : slot == DepthFail ? d.stencilDepthFail : d.stencilPass) = c.operation;
            // The fragment need not be visible: in the two failing slots no colour is written, but
            // the stencil still changes.
            Draw(quad.get(), replace, d, noCulling);
            EXPECT_EQ(ReadStencil(4, 4), c.result) << "operation " << c.operation << " slot " << slot;
        }
    }
}

TEST_F(GLStatesTest, CullModesFrontFacesAndScissor)
{
    const unsigned char red[4] = {255, 0, 0, 255};
    std::unique_ptr<VertexBuffer> counterClockwise(Quad(0, red)), clockwise(Quad(0, red, true));
    // With counter-clockwise as the front and back faces culled, the clockwise quad must vanish.
    // Turning round either the front face or the culled face swaps which quad is shown.
    const struct {
        FrontFace front;
        CullFace cull;
        bool counterClockwiseShown, clockwiseShown;
    } cases[] = {
        {FrontFaceCounterClockwise, CullFaceNone, true, true}, {FrontFaceCounterClockwise, CullFaceBack, true, false},
        {FrontFaceCounterClockwise, CullFaceFront, false, true}, {FrontFaceClockwise, CullFaceBack, false, true},
        {FrontFaceClockwise, CullFaceFront, true, false},
    };
    for (const auto& c : cases) {
        const RasterizerStateDesc r = {1, 1, c.front, c.cull, false};
        for (bool cw : {false, true}) {
            device->Clear(ClearColor, 0, 0, 0, 1, 1, 0);
            Draw(cw ? clockwise.get() : counterClockwise.get(), replace, noDepth, r);
            const bool shown = cw ? c.clockwiseShown : c.counterClockwiseShown;
            // The target was cleared to black, so a culled quad leaves 0.
            EXPECT_EQ(ReadPixel(4, 4), shown ? 0xFF0000u : 0u) << "front " << c.front << " cull " << c.cull
                                                                << (cw ? " clockwise" : " counter-clockwise");
        }
    }

    // The order matters: both clears run while the state last applied has the scissor off, so they
    // reach the whole target.
    for (bool scissor : {false, true}) {
        device->Clear(ClearColor, 0, 0, 0, 1, 1, 0);
        // The rectangle is set in both rounds and only the flag changes, which shows that a
        // rectangle alone cuts nothing off. It covers pixels 0 to 3, so the pixel at 1 is inside
        // and the one at 6 outside.
        device->SetScissorRect(0, 0, 4, 4);
        const RasterizerStateDesc r = {1, 1, FrontFaceCounterClockwise, CullFaceNone, scissor};
        Draw(counterClockwise.get(), replace, noDepth, r);
        EXPECT_EQ(ReadPixel(1, 1), 0xFF0000u);
        EXPECT_EQ(ReadPixel(6, 6), scissor ? 0u : 0xFF0000u);
    }
}

TEST_F(GLDeviceTest, TheContractReadsTheBackBufferBackAndWaitsForTheWork)
{
    // Calls go through the base class, so only what the common interface promises is used.
    Device& contract = *device.Get();
    contract.Clear(ClearColor | ClearDepth, 1, 0, 0, 1, 1, 0);
    // Covers the upper half, leaving red below. The two halves must differ, or a picture upside
    // down would look right.
    Halvex::Ref<VertexBuffer> top(Quad(-1, 0, 1, 1, 0, 255, 0));
    contract.SetVertexBuffer(0, top.Get());
    contract.Draw(0, 6);
    contract.Finish();
    // Top row first: green over red; bottom row first: the other way round.
    for (bool bottomFirst : {false, true}) {
        // Four bytes for each of 64 x 64 pixels, 16384 in all. The caller provides the room.
        std::vector<unsigned char> rgba(64 * 64 * 4);
        ASSERT_TRUE(contract.ReadBackBuffer(64, 64, rgba.data(), bottomFirst));
        // The third pixel of the third row in memory, at byte 520. The other sample lies as far
        // from the end, in row 61 of 0 to 63, so both are well away from the edge between the
        // colours.
        const unsigned char* first = &rgba[(2 * 64 + 2) * 4];
        const unsigned char* last = &rgba[(61 * 64 + 2) * 4];
        // Which row in memory is the upper one depends on the order asked for. After this the same
        // four checks serve both orders.
        const unsigned char* upper = bottomFirst ? last : first;
        const unsigned char* lower = bottomFirst ? first : last;
        EXPECT_EQ(upper[0], 0) << bottomFirst;
        EXPECT_EQ(upper[1], 255) << bottomFirst;
        EXPECT_EQ(lower[0], 255) << bottomFirst;
        EXPECT_EQ(lower[1], 0) << bottomFirst;
    }
    EXPECT_GT(contract.GetRendererName().Length(), 0);
    EXPECT_EQ(contract.GetSampleCount(), 0);
}
