/*
 * Records device state in plain pointers and arrays, and builds the default state objects through
 * the backend's own Create methods. Only those four default objects are owned and deleted here;
 * buffers, surfaces and listeners are borrowed. Listeners sit packed at the front of a fixed
 * array, so listenerCount alone marks the part in use.
 */
#include "DeviceImpl.h"

#include "halvex/utils/Exception.h"

namespace Halvex {
namespace Graphics {

DeviceImpl::DeviceImpl() {}

DeviceImpl::~DeviceImpl()
{
    ReleaseDefaultStates();
}

// Relies on virtual Create methods that the backend implements, so it cannot run from this class's
// constructor, where they are still pure.
void DeviceImpl::SetDefaultStates()
{
    BlendStateDesc blend = {};
    blend.enable = false;
    blend.sourceColor = BlendOperandSourceAlpha;
    blend.destinationColor = BlendOperandOneMinusSourceAlpha;
    blend.sourceAlpha = BlendOperandSourceAlpha;
    blend.destinationAlpha = BlendOperandOneMinusSourceAlpha;
    blend.writeRed = blend.writeGreen = blend.writeBlue = blend.writeAlpha = true;
    defaultBlendState = CreateBlendState(&blend);
    SetBlendState(defaultBlendState);

    DepthStencilStateDesc depth = {};
    depth.depthTestEnable = true;
    depth.depthCompare = CompareFunctionLess;
    depth.depthWriteEnable = true;
    depth.stencilEnable = false;
    depth.stencilCompare = CompareFunctionAlways;
    depth.stencilReference = 0;
    depth.stencilReadMask = 0xFFFFFFFF;
    depth.stencilWriteMask = 0xFFFFFFFF;
    depth.stencilFail = depth.stencilDepthFail = depth.stencilPass = StencilOperationKeep;
    defaultDepthStencilState = CreateDepthStencilState(&depth);
    SetDepthStencilState(defaultDepthStencilState);

    RasterizerStateDesc raster = {};
    raster.pointSize = 1.0f;
    raster.lineWidth = 1.0f;
    raster.frontFace = FrontFaceCounterClockwise;
    raster.cullFace = CullFaceBack;
    raster.scissorTestEnable = false;
    defaultRasterizerState = CreateRasterizerState(&raster);
    SetRasterizerState(defaultRasterizerState);

    // The position here is an InputElement's attributeIndex: an element with attributeIndex 8
    // feeds TEXCOORD0.
    const char* const map[16] = {"POSITION", nullptr,    "NORMAL",    "COLOR",     nullptr,     nullptr,
                                 nullptr,    nullptr,    "TEXCOORD0", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3",
                                 "TEXCOORD4", "TEXCOORD5", "TEXCOORD6", "TEXCOORD7"};
    defaultSemanticMap = CreateSemanticMap(map);
    SetSemanticMap(defaultSemanticMap);

    SetPrimitiveType(PrimitiveTypeTriangleList);
}

void DeviceImpl::ReleaseDefaultStates()
{
    delete defaultBlendState;
    delete defaultDepthStencilState;
    delete defaultRasterizerState;
    delete defaultSemanticMap;
    // Cleared so that the destructor's call, coming after a backend's own, deletes nothing twice.
    defaultBlendState = nullptr;
    defaultDepthStencilState = nullptr;
    defaultRasterizerState = nullptr;
    defaultSemanticMap = nullptr;
}

void DeviceImpl::SetVertexBuffer(int stream, VertexBuffer* buffer)
{
    // A stream outside 0 to 15 is ignored without an error, and GetVertexBuffer answers null for
    // it.
    if (stream >= 0 && stream < maxVertexStreams) {
        vertexBuffers[stream] = buffer;
    }
}

VertexBuffer* DeviceImpl::GetVertexBuffer(int stream)
{
    return stream >= 0 && stream < maxVertexStreams ? vertexBuffers[stream] : nullptr;
}

Surface* DeviceImpl::GetColorBuffer(int index)
{
    // The bound is the array's size, not colorBufferCount, so an index past the count returns
    // whatever that slot holds.
    return index >= 0 && index < maxColorBuffers ? colorBuffers[index] : nullptr;
}

void DeviceImpl::GetViewport(int* x, int* y, int* width, int* height)
{
    *x = viewport[0];
    *y = viewport[1];
    *width = viewport[2];
    *height = viewport[3];
}

void DeviceImpl::GetScissorRect(int* x, int* y, int* width, int* height)
{
    *x = scissorRect[0];
    *y = scissorRect[1];
    *width = scissorRect[2];
    *height = scissorRect[3];
}

void DeviceImpl::AddDrawCallListener(DrawCallListener* listener)
{
    // Thrown before anything is stored, so a 17th listener leaves the list unchanged. Duplicates
    // are not looked for: a listener added twice takes two slots and is called twice per draw.
    if (listenerCount == maxDrawCallListeners) {
        throw Exception("Too many draw call listeners", ErrorUnsupported);
    }
    listeners[listenerCount++] = listener;
}

void DeviceImpl::RemoveDrawCallListener(DrawCallListener* listener)
{
    for (int i = 0; i < listenerCount; ++i) {
        if (listeners[i] == listener) {
            // Moves the later listeners down one slot, which keeps the calling order: removing B
            // from A, B, C leaves A, C and a count of 2. Only the first match goes.
            for (int j = i; j + 1 < listenerCount; ++j) {
                listeners[j] = listeners[j + 1];
            }
            listeners[--listenerCount] = nullptr;
            return;
        }
    }
}

void DeviceImpl::CheckDrawable(const char* noProgram) const
{
    // Tested first, so the backend's message is the one thrown when both are missing.
    if (!program) {
        throw Exception(noProgram, ErrorInvalidState);
    }
    if (!inputLayout) {
        throw Exception("Attempting to draw something with no InputLayout set", ErrorInvalidState);
    }
}

void DeviceImpl::CallDrawCallListeners()
{
    for (int i = 0; i < listenerCount; ++i) {
        listeners[i]->OnDrawCall();
    }
}

// Leftover vertices of a list are dropped: 7 give 2 triangles as a list, but 5 as a strip.
int DeviceImpl::PrimitiveCount(PrimitiveType type, int n)
{
    switch (type) {
    case PrimitiveTypePoints: return n;
    case PrimitiveTypeLineList: return n / 2;
    case PrimitiveTypeLineStrip: return n - 1;
    case PrimitiveTypeTriangleList: return n / 3;
    case PrimitiveTypeTriangleStrip: return n - 2;
    }
    // Reached only by a value outside the enumeration.
    return 0;
}

} // namespace Graphics
} // namespace Halvex
