/*
 * Pairs the engine's state descriptions with the OpenGL enum values that stand for them, so that
 * applying a state needs no translation. The rasterizer state is the exception and stores its
 * description alone.
 */
#pragma once

// The OpenGL device's immutable state objects and input layout: each keeps
// its description with the OpenGL values translated at creation.

#include "halvex/graphics/BlendState.h"
#include "halvex/graphics/GraphicsTypes.h"
#include "halvex/graphics/DepthStencilState.h"
#include "halvex/graphics/InputLayout.h"
#include "halvex/graphics/RasterizerState.h"

#include "GLHeaders.h"

namespace Halvex {
namespace Graphics {

class GLBlendState : public BlendState {
public:
    explicit GLBlendState(const BlendStateDesc& desc);
    BlendStateDesc desc;
    // Colour and alpha have separate factors, in the order glBlendFuncSeparate takes them.
    GLenum sourceColor, destinationColor, sourceAlpha, destinationAlpha;
};

class GLDepthStencilState : public DepthStencilState {
public:
    explicit GLDepthStencilState(const DepthStencilStateDesc& desc);
    DepthStencilStateDesc desc;
    // The last three are in glStencilOp's argument order.
    GLenum depthFunction, stencilFunction, stencilFail, stencilDepthFail, stencilPass;
};

class GLRasterizerState : public RasterizerState {
public:
    explicit GLRasterizerState(const RasterizerStateDesc& desc) : desc(desc) {}
    RasterizerStateDesc desc;
};

class GLInputLayout : public InputLayout {
public:
    static const int maxElements = 16;
    GLInputLayout(const InputElement* elements, int count);
    int GetElements(int capacity, InputElement* out) override;

    // Both arrays have room for maxElements entries and lie inside the object.
    InputElement elements[maxElements];
    GLenum types[maxElements];
    int count;
};

} // namespace Graphics
} // namespace Halvex
