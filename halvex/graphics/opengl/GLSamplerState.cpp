/*
 * Translates a sampler description into OpenGL values once, at construction; the minification and
 * mip filters combine into one value.
 */
#include "GLSamplerState.h"

#include "GLTranslations.h"

namespace Halvex {
namespace Graphics {

GLSamplerState::GLSamplerState(const SamplerStateDesc& d)
    : magFilter(TranslateMagFilter(d.magFilter)), minFilter(TranslateMinFilter(d.minFilter, d.mipFilter)),
      wrapS(TranslateAddressMode(d.addressU)), wrapT(TranslateAddressMode(d.addressV))
{
}

} // namespace Graphics
} // namespace Halvex
