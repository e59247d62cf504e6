#pragma once

#include "halvex/graphics/Device.h"

namespace Halvex {
namespace Utils {

// The render-state front end: drawing code changes single settings here, and
// just before each draw the settings become device state objects, made once
// per distinct description and cached per device for the process's life. One
// State is registered per device; made after the device, it lives as long.
class State : public Graphics::Device::DrawCallListener {
public:
    struct Cache;

    explicit State(Graphics::Device* device);
    ~State() override;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void OnDrawCall() override;

    void EnableBlending(int source, int destination);
    void EnableBlending(int sourceColor, int destinationColor, int sourceAlpha, int destinationAlpha);
    void DisableBlending();
    // Blending by the overlay blend modes (none 0, add 1, replace 2,
    // multiply 3, subtract 4): colour by one mode, alpha by another.
    void SetBlendModes(int colourMode, int alphaMode);
    void SetReplaceBlending();
    // The source and destination operands of a blend mode; any other number
    // throws "GetBlendOperands(): Invalid blend mode".
    static void GetBlendOperands(int mode, int* source, int* destination);
    void SetColorWriteMask(bool red, bool green, bool blue, bool alpha);
    // The blending now set, to put back after a pass that needs its own.
    const Graphics::BlendStateDesc& GetBlending() const { return blend; }
    void SetBlending(const Graphics::BlendStateDesc& desc)
    {
        blend = desc;
        blendChanged = true;
    }

    void EnableDepthTest(int compare);
    void DisableDepthTest();
    void SetDepthWrite(bool enable);
    void EnableStencil(int compare, int reference, unsigned readMask, int failOperation, int depthFailOperation,
                       int passOperation);
    void DisableStencil();
    void SetStencilWriteMask(unsigned mask);

    void SetPointSize(float size);
    void SetLineWidth(float width);
    void SetFrontFace(int value);
    void SetCullFace(int value);
    void EnableScissor();
    void DisableScissor();

    void SetDefaults();
    void EnableViewportConform() { viewportConform = true; }
    void DisableViewportConform() { viewportConform = false; }

    // For a device about to be deleted: deletes the state objects cached for it,
    // so a later device at the same address starts with an empty cache.
    static void ReleaseCache(Graphics::Device* device);

    Graphics::BlendState* CurrentBlendState();
    Graphics::DepthStencilState* CurrentDepthStencilState();
    Graphics::RasterizerState* CurrentRasterizerState();

private:
    void ApplyPending();

    Graphics::Device* device;
    Cache* cache;
    Graphics::BlendStateDesc blend;
    Graphics::DepthStencilStateDesc depthStencil;
    Graphics::RasterizerStateDesc rasterizer;
    Graphics::BlendState* blendState = nullptr;
    Graphics::DepthStencilState* depthStencilState = nullptr;
    Graphics::RasterizerState* rasterizerState = nullptr;
    bool blendChanged = true;
    bool depthStencilChanged = true;
    bool rasterizerChanged = true;
    bool viewportConform = true;
};

} // namespace Utils
} // namespace Halvex
