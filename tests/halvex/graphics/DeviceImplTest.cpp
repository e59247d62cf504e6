/*
 * Checks the state a new device starts with, the table of draw call listeners, and the number of
 * primitives a vertex count yields. The first two tests each build their own RecordingDevice, so
 * no state passes between them, and the third calls the static PrimitiveCount alone. Listeners
 * append their ids to one shared vector, so after a Draw it shows who was called and in what
 * order.
 */
#include "halvex/graphics/null/RecordingDevice.h"
#include "halvex/utils/Exception.h"

#include <gtest/gtest.h>

using namespace Halvex::Graphics;
using Halvex::Graphics::RecordingDevice;

namespace {

struct Listener : Device::DrawCallListener {
    Listener(std::vector<int>* calls, int id) : calls(calls), id(id) {}
    void OnDrawCall() override { calls->push_back(id); }
    std::vector<int>* calls;
    int id;
};

} // namespace

TEST(DeviceImpl, NewDeviceReportsTheDefaults)
{
    RecordingDevice device;
    EXPECT_EQ(device.GetPrimitiveType(), PrimitiveTypeTriangleList);
    EXPECT_EQ(device.GetColorBufferCount(), 0);
    EXPECT_EQ(device.GetDepthStencilBuffer(), nullptr);
    EXPECT_EQ(device.GetMaxVertexStreams(), 16);

    const BlendStateDesc& blend = Halvex::Graphics::DescOf(device.GetBlendState());
    EXPECT_FALSE(blend.enable);
    EXPECT_EQ(blend.sourceColor, BlendOperandSourceAlpha);
    EXPECT_EQ(blend.destinationAlpha, BlendOperandOneMinusSourceAlpha);
    EXPECT_TRUE(blend.writeRed && blend.writeGreen && blend.writeBlue && blend.writeAlpha);

    const DepthStencilStateDesc& depth = Halvex::Graphics::DescOf(device.GetDepthStencilState());
    EXPECT_TRUE(depth.depthTestEnable);
    EXPECT_EQ(depth.depthCompare, CompareFunctionLess);
    EXPECT_TRUE(depth.depthWriteEnable);
    EXPECT_FALSE(depth.stencilEnable);
    EXPECT_EQ(depth.stencilReadMask, 0xFFFFFFFFu);
    EXPECT_EQ(depth.stencilPass, StencilOperationKeep);

    const RasterizerStateDesc& raster = Halvex::Graphics::DescOf(device.GetRasterizerState());
    EXPECT_EQ(raster.frontFace, FrontFaceCounterClockwise);
    EXPECT_EQ(raster.cullFace, CullFaceBack);
    EXPECT_EQ(raster.pointSize, 1.0f);

    // The index is the attribute number: 0 is POSITION, 3 is COLOR and TEXCOORD0 starts at 8. An
    // empty name is an attribute without a default semantic.
    std::vector<std::string> expected = {"POSITION", "", "NORMAL", "COLOR", "", "", "", "",
                                         "TEXCOORD0", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3",
                                         "TEXCOORD4", "TEXCOORD5", "TEXCOORD6", "TEXCOORD7"};
    EXPECT_EQ(Halvex::Graphics::NamesOf(device.GetSemanticMap()), expected);
}

TEST(DeviceImpl, ListenerTable)
{
    RecordingDevice device;
    std::vector<int> calls;
    std::vector<Listener> listeners;
    // The device is given addresses of these elements, so the vector must not reallocate once they
    // are registered.
    listeners.reserve(17);
    for (int i = 0; i < 17; ++i) {
        listeners.emplace_back(&calls, i);
    }
    for (int i = 0; i < 16; ++i) {
        device.AddDrawCallListener(&listeners[i]);
    }
    try {
        device.AddDrawCallListener(&listeners[16]);
        ADD_FAILURE() << "a 17th listener was taken";
    } catch (const Halvex::Exception& e) {
        EXPECT_STREQ(e.GetMessage(), "Too many draw call listeners");
        EXPECT_EQ(e.GetCode(), 2);
    }
    // Sixteen entries less 7, plus a second 3 at the end, less 0, leaves the fifteen calls
    // expected below, still in order of registration.
    device.RemoveDrawCallListener(&listeners[7]);
    device.RemoveDrawCallListener(&listeners[16]);  // not registered: nothing happens
    device.AddDrawCallListener(&listeners[3]);       // twice: called twice
    device.RemoveDrawCallListener(&listeners[0]);
    // Draw may throw here; the listeners must have been called either way.
    try {
        device.Draw(0, 3);
    } catch (const Halvex::Exception&) {
    }
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 3}));
    calls.clear();
    device.RemoveDrawCallListener(&listeners[3]);  // only the first entry goes
    try {
        device.Draw(0, 3);
    } catch (const Halvex::Exception&) {
    }
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 3}));
}

TEST(DeviceImpl, PrimitiveCounts)
{
    // With 7 vertices a line list gives 7 / 2 = 3, a line strip 7 - 1 = 6, a triangle list 7 / 3 =
    // 2 and a triangle strip 7 - 2 = 5. Leftover vertices are dropped.
    struct {
        PrimitiveType type;
        int n, expected;
    } cases[] = {{PrimitiveTypePoints, 7, 7},        {PrimitiveTypeLineList, 7, 3},
                 {PrimitiveTypeLineStrip, 7, 6},     {PrimitiveTypeTriangleList, 7, 2},
                 {PrimitiveTypeTriangleStrip, 7, 5}, {PrimitiveTypeTriangleList, 2, 0}};
    for (auto c : cases) {
        EXPECT_EQ(DeviceImpl::PrimitiveCount(c.type, c.n), c.expected) << c.type;
    }
}
