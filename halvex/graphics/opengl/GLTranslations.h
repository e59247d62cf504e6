#pragma once

// The OpenGL values of the device enumerations. Each throws the exact message
// of its enumeration, with code 4 unless noted, for a value out of range.

#include "halvex/graphics/GraphicsTypes.h"

#include "GLHeaders.h"

namespace Halvex {
namespace Graphics {

struct GLFormat {
    GLenum format;
    GLenum type;
    GLint internalFormat;
    GLenum target;
    bool compressed;
};

GLenum TranslateBlendOperand(int operand);
GLenum TranslateCompareFunction(int function);
GLenum TranslateStencilOperation(int operation);
GLenum TranslatePrimitiveType(int type);
GLenum TranslateDataType(int type);
GLenum TranslateBufferMode(int mode);
GLenum TranslateLockMode(int mode);  // code 3
GLenum TranslateTextureFace(int face);
GLFormat TranslatePixelFormat(int format);
GLenum TranslateSurfaceFormat(int format);  // code 2
// The attachment point and blit mask a surface of this format copies with.
void CopyAttachment(int format, GLenum* attachment, GLbitfield* mask, bool* withStencil);
// Minification from (min filter, mip filter), magnification and wrap values.
GLenum TranslateMinFilter(int minFilter, int mipFilter);
GLenum TranslateMagFilter(int magFilter);
GLenum TranslateAddressMode(int mode);

} // namespace Graphics
} // namespace Halvex
