/*
 * Drives State against a recording device and checks which state objects it selects. Equal
 * descriptions yield the same object from a cache tied to the device, so the tests compare
 * pointers. State also listens for draw calls, and that is when it sets its objects on the device
 * and adapts the winding to the render target. Each test declares the device before its State
 * objects, so they are destroyed while the device still exists.
 */
#include "halvex/render/State.h"
#include "halvex/utils/Exception.h"
#include "halvex/graphics/null/RecordingDevice.h"

#include <gtest/gtest.h>

using namespace Halvex::Graphics;
using Halvex::Utils::State;

namespace {

// A recording device whose state cache goes with it.
struct CachedDevice : Halvex::Graphics::RecordingDevice {
    using Halvex::Graphics::RecordingDevice::RecordingDevice;
    // This body runs before the base destructor, so the cached objects are released while the
    // RecordingDevice part is still intact.
    ~CachedDevice() override { State::ReleaseCache(this); }
};

} // namespace

TEST(State, SameDescriptionSameObject)
{
    CachedDevice device;
    State state(&device);
    BlendState* disabled = state.CurrentBlendState();
    state.EnableBlending(BlendOperandSourceAlpha, BlendOperandOneMinusSourceAlpha);
    BlendState* enabled = state.CurrentBlendState();
    EXPECT_NE(enabled, disabled);  // same operands, but enabled
    // Leaves operands behind that differ from the starting ones, so the comparison after disabling
    // shows that they are ignored.
    state.EnableBlending(BlendOperandOne, BlendOperandOne);
    state.DisableBlending();
    EXPECT_EQ(state.CurrentBlendState(), disabled);  // operands of disabled blending do not count
    // The write mask counts even with blending off, so hiding alpha selects another object.
    state.SetColorWriteMask(true, true, true, false);
    EXPECT_NE(state.CurrentBlendState(), disabled);

    DepthStencilState* depth = state.CurrentDepthStencilState();
    state.DisableDepthTest();
    DepthStencilState* noDepth = state.CurrentDepthStencilState();
    state.SetDepthWrite(false);
    EXPECT_EQ(state.CurrentDepthStencilState(), noDepth);  // writes without a test do not count
    // Less with writes on is the starting description, so the lookup must lead back to the first
    // object.
    state.EnableDepthTest(CompareFunctionLess);
    state.SetDepthWrite(true);
    EXPECT_EQ(state.CurrentDepthStencilState(), depth);
    state.EnableStencil(CompareFunctionEqual, 1, 0xFF, StencilOperationKeep, StencilOperationKeep,
                        StencilOperationReplace);
    DepthStencilState* stencil = state.CurrentDepthStencilState();
    EXPECT_NE(stencil, depth);
    state.DisableStencil();
    EXPECT_EQ(state.CurrentDepthStencilState(), depth);

    // A second State on the same device shares the cache.
    State other(&device);
    EXPECT_EQ(other.CurrentBlendState(), disabled);
}

TEST(State, RasterizerChangesOnlyOnNewValues)
{
    CachedDevice device;
    State state(&device);
    RasterizerState* first = state.CurrentRasterizerState();
    // Back-face culling and a point size of 1 are already the starting values, so setting them
    // again must not select another object.
    state.SetCullFace(CullFaceBack);
    state.SetPointSize(1.0f);
    EXPECT_EQ(state.CurrentRasterizerState(), first);
    state.SetCullFace(CullFaceNone);
    RasterizerState* none = state.CurrentRasterizerState();
    EXPECT_NE(none, first);
    EXPECT_EQ(DescOf(none).cullFace, CullFaceNone);
}

TEST(State, SetsItsObjectsBeforeEveryDraw)
{
    CachedDevice device;
    State state(&device);
    state.EnableBlending(BlendOperandOne, BlendOperandOne);
    InputElement element = {0, 0, 3, 0, DataTypeFloat32, 0};
    InputLayout* layout = device.CreateInputLayout(&element, 1);
    device.SetInputLayout(layout);
    Shader* vs = device.CreateShader(ShaderTypeVertex, false, "vsMain", 0, "");
    Shader* ps = device.CreateShader(ShaderTypePixel, false, "psMain", 0, "");
    Program* program = device.CreateProgram(vs, ps);
    device.SetProgram(program);
    // No test line sets a blend state on the device; the draw notifies State, which sets it.
    device.Draw(0, 3);
    EXPECT_TRUE(DescOf(device.GetBlendState()).enable);
    EXPECT_EQ(device.GetBlendState(), state.CurrentBlendState());
    // The test deletes what it created itself; the blend state belongs to the cache and goes with
    // the device.
    delete program;
    delete vs;
    delete ps;
    delete layout;
}

TEST(State, FlipsTheWindingForTopOriginRenderTargets)
{
    CachedDevice device(64, 64, false);  // texture origin top-left, as on Direct3D 9
    State state(&device);
    Texture2D* target = device.CreateTexture2D(32, 32, PixelFormatR8G8B8A8, true);
    Surface* surface = target->GetSurface(0);

    struct {
        bool bindTarget;
        bool conform;
        int expected;
    } cases[] = {{false, true, FrontFaceCounterClockwise},
                 {true, true, FrontFaceClockwise},
                 {true, false, FrontFaceCounterClockwise}};
    for (auto c : cases) {
        // A count of 0 means no target is bound, although the surface pointer is passed either
        // way.
        device.SetRenderTargets(c.bindTarget ? 1 : 0, &surface, nullptr);
        c.conform ? state.EnableViewportConform() : state.DisableViewportConform();
        // Called directly in place of a draw, so this test needs no program or input layout.
        state.OnDrawCall();
        EXPECT_EQ(DescOf(device.GetRasterizerState()).frontFace, c.expected)
            << c.bindTarget << " " << c.conform;
        // The description itself stays as it was.
        EXPECT_EQ(DescOf(state.CurrentRasterizerState()).frontFace, FrontFaceCounterClockwise);
    }
    delete target;
}

namespace {

struct Nop : Device::DrawCallListener {
    void OnDrawCall() override {}
};

// Fills the device's listener table; how many fitted.
int FreeListenerSlots(Device& device)
{
    // One more than the 16 listeners a device accepts, so the last registration throws and ends
    // the loop.
    Nop nops[17];
    int added = 0;
    try {
        for (Nop& n : nops) {
            device.AddDrawCallListener(&n);
            // Raised only after a registration succeeds, so the cleanup removes exactly those that
            // were added.
            ++added;
        }
    } catch (const Halvex::Exception&) {
    }
    // The listeners are locals, so the device would keep dangling pointers if they stayed
    // registered past the return.
    for (int i = 0; i < added; ++i) {
        device.RemoveDrawCallListener(&nops[i]);
    }
    return added;
}

} // namespace

TEST(State, RegistersOncePerDevice)
{
    CachedDevice device;
    {
        State first(&device);
        State second(&device);  // replaces the first as the device's listener
        // Two State objects take one slot between them, which leaves 16 - 1 = 15.
        EXPECT_EQ(FreeListenerSlots(device), 15);
    }
    // second is destroyed before first, and first no longer holds the slot by then; neither order
    // nor replacement may leave an entry behind.
    EXPECT_EQ(FreeListenerSlots(device), 16);
}
