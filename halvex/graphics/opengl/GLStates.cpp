/*
 * Fills the state objects and the input layout. Enumerations pass through Translate functions that
 * throw for a value out of range, so a bad description fails at creation and leaves no half-made
 * object.
 */
#include "GLStates.h"

#include "GLTranslations.h"

namespace Halvex {
namespace Graphics {

GLBlendState::GLBlendState(const BlendStateDesc& d)
    : desc(d), sourceColor(TranslateBlendOperand(d.sourceColor)),
      destinationColor(TranslateBlendOperand(d.destinationColor)), sourceAlpha(TranslateBlendOperand(d.sourceAlpha)),
      destinationAlpha(TranslateBlendOperand(d.destinationAlpha))
{
}

GLDepthStencilState::GLDepthStencilState(const DepthStencilStateDesc& d)
    : desc(d), depthFunction(TranslateCompareFunction(d.depthCompare)),
      stencilFunction(TranslateCompareFunction(d.stencilCompare)), stencilFail(TranslateStencilOperation(d.stencilFail)),
      stencilDepthFail(TranslateStencilOperation(d.stencilDepthFail)),
      stencilPass(TranslateStencilOperation(d.stencilPass))
{
}

// Elements past maxElements are dropped: an n of 20 keeps the first 16.
GLInputLayout::GLInputLayout(const InputElement* e, int n) : count(n < maxElements ? n : maxElements)
{
    for (int i = 0; i < count; ++i) {
        elements[i] = e[i];
        types[i] = TranslateDataType(e[i].type);
    }
}

int GLInputLayout::GetElements(int capacity, InputElement* out)
{
    int n = capacity < count ? capacity : count;
    // With 5 elements held and a capacity of 3, this writes and returns 3.
    for (int i = 0; i < n; ++i) {
        out[i] = elements[i];
    }
    return n;
}

} // namespace Graphics
} // namespace Halvex
