#pragma once

#include "halvex/graphics/GraphicsTypes.h"
#include "halvex/graphics/SamplerState.h"

#include "GLHeaders.h"

namespace Halvex {
namespace Graphics {

// Filters and wrap modes, applied by the shading context when a texture is
// bound to a sampler parameter.
class GLSamplerState : public SamplerState {
public:
    explicit GLSamplerState(const SamplerStateDesc& desc);
    GLenum magFilter, minFilter, wrapS, wrapT;
};

} // namespace Graphics
} // namespace Halvex
