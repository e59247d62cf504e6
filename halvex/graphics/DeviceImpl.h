#pragma once

#include "Device.h"

namespace Halvex {
namespace Graphics {

// The part of a device both backends share: the state it records, the state
// it last applied, the default state objects and the draw-call listeners.
// Backends derive from it, run SetDefaultStates once their API is ready, and
// call ReleaseDefaultStates before they tear their API down.
class DeviceImpl : public Device {
public:
    static const int maxVertexStreams = 16;
    static const int maxColorBuffers = 16;
    static const int maxDrawCallListeners = 16;

    ~DeviceImpl() override;

    int GetMaxVertexStreams() override { return maxVertexStreams; }

    void SetBlendState(BlendState* state) override { blendState = state; }
    void SetDepthStencilState(DepthStencilState* state) override { depthStencilState = state; }
    void SetRasterizerState(RasterizerState* state) override { rasterizerState = state; }
    void SetInputLayout(InputLayout* layout) override { inputLayout = layout; }
    void SetSemanticMap(SemanticMap* map) override { semanticMap = map; }
    void SetVertexBuffer(int stream, VertexBuffer* buffer) override;
    void SetIndexBuffer(IndexBuffer* buffer) override { indexBuffer = buffer; }
    void SetPrimitiveType(PrimitiveType type) override { primitiveType = type; }
    void SetProgram(Program* p) override { program = p; }

    void GetViewport(int* x, int* y, int* width, int* height) override;
    void GetScissorRect(int* x, int* y, int* width, int* height) override;
    BlendState* GetBlendState() override { return blendState; }
    DepthStencilState* GetDepthStencilState() override { return depthStencilState; }
    RasterizerState* GetRasterizerState() override { return rasterizerState; }
    InputLayout* GetInputLayout() override { return inputLayout; }
    SemanticMap* GetSemanticMap() override { return semanticMap; }
    VertexBuffer* GetVertexBuffer(int stream) override;
    IndexBuffer* GetIndexBuffer() override { return indexBuffer; }
    PrimitiveType GetPrimitiveType() override { return primitiveType; }
    Program* GetProgram() override { return program; }
    Surface* GetColorBuffer(int index) override;
    int GetColorBufferCount() override { return colorBufferCount; }
    Surface* GetDepthStencilBuffer() override { return depthStencilBuffer; }

    void AddDrawCallListener(DrawCallListener* listener) override;
    void RemoveDrawCallListener(DrawCallListener* listener) override;

    // Primitives drawn from n vertices or indices (integer division).
    static int PrimitiveCount(PrimitiveType type, int n);

protected:
    DeviceImpl();

    // Creates and sets the default blend, depth-stencil and rasterizer states,
    // the default semantic map and triangle lists, in that order.
    void SetDefaultStates();
    void ReleaseDefaultStates();
    void CallDrawCallListeners();
    // Throws (code 3) unless a program and an input layout are set; each
    // backend words the missing program its own way.
    void CheckDrawable(const char* noProgram) const;

    BlendState* blendState = nullptr;
    DepthStencilState* depthStencilState = nullptr;
    RasterizerState* rasterizerState = nullptr;
    InputLayout* inputLayout = nullptr;
    SemanticMap* semanticMap = nullptr;
    VertexBuffer* vertexBuffers[maxVertexStreams] = {};
    IndexBuffer* indexBuffer = nullptr;
    PrimitiveType primitiveType = PrimitiveTypeTriangleList;
    Program* program = nullptr;

    // What was last handed to the graphics API, compared by identity at each draw.
    BlendState* appliedBlendState = nullptr;
    DepthStencilState* appliedDepthStencilState = nullptr;
    RasterizerState* appliedRasterizerState = nullptr;
    InputLayout* appliedInputLayout = nullptr;
    SemanticMap* appliedSemanticMap = nullptr;
    Program* appliedProgram = nullptr;

    Surface* colorBuffers[maxColorBuffers] = {};
    int colorBufferCount = 0;
    Surface* depthStencilBuffer = nullptr;
    int viewport[4] = {};
    int scissorRect[4] = {};

    DrawCallListener* listeners[maxDrawCallListeners] = {};
    int listenerCount = 0;

    BlendState* defaultBlendState = nullptr;
    DepthStencilState* defaultDepthStencilState = nullptr;
    RasterizerState* defaultRasterizerState = nullptr;
    SemanticMap* defaultSemanticMap = nullptr;
};

} // namespace Graphics
} // namespace Halvex
