#include "GLTranslations.h"

#include "halvex/graphics/Translate.h"
#include "halvex/utils/Exception.h"

#include "GLHeaders.h"

namespace Halvex {
namespace Graphics {

namespace {

const GLenum blendOperands[] = {
    GL_ZERO,                 // 0 zero
    GL_ONE,                  // 1 one
    GL_SRC_ALPHA,            // 2 source alpha
    GL_ONE_MINUS_SRC_ALPHA,  // 3 one minus source alpha
    GL_SRC_COLOR,            // 4 source color
    GL_ONE_MINUS_SRC_COLOR,  // 5 one minus source color
    GL_DST_ALPHA,            // 6 destination alpha
    GL_ONE_MINUS_DST_ALPHA,  // 7 one minus destination alpha
    GL_DST_COLOR,            // 8 destination color
    GL_ONE_MINUS_DST_COLOR,  // 9 one minus destination color
};

const GLenum compareFunctions[] = {
    GL_ALWAYS,    // 0 always
    GL_LESS,      // 1 less
    GL_LEQUAL,    // 2 less or equal
    GL_EQUAL,     // 3 equal
    GL_NOTEQUAL,  // 4 not equal
    GL_GEQUAL,    // 5 greater or equal
    GL_GREATER,   // 6 greater
    GL_NEVER,     // 7 never
};

const GLenum stencilOperations[] = {
    GL_ZERO,     // 0 zero
    GL_KEEP,     // 1 keep
    GL_REPLACE,  // 2 replace
    GL_INCR,     // 3 increment, saturating
    GL_DECR,     // 4 decrement, saturating
    GL_INVERT,   // 5 invert
};

const GLenum primitiveTypes[] = {
    GL_POINTS,          // 0 points
    GL_LINES,           // 1 line list
    GL_LINE_STRIP,      // 2 line strip
    GL_TRIANGLES,       // 3 triangle list
    GL_TRIANGLE_STRIP,  // 4 triangle strip
};

const GLenum dataTypes[] = {
    GL_BYTE,            // 0 Int8
    GL_UNSIGNED_BYTE,   // 1 UInt8
    GL_SHORT,           // 2 Int16
    GL_UNSIGNED_SHORT,  // 3 UInt16
    GL_FLOAT,           // 4 Float32
};

const GLenum bufferModes[] = {
    GL_STATIC_DRAW,   // 0 static
    GL_DYNAMIC_READ,  // 1 dynamic
    GL_DYNAMIC_DRAW,  // 2 volatile
};

const GLenum lockModes[] = {
    GL_READ_ONLY,   // 0 read only
    GL_WRITE_ONLY,  // 1 write only
    GL_READ_WRITE,  // 2 read and write
};

const GLenum textureFaces[] = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_X,  // 0 positive X
    GL_TEXTURE_CUBE_MAP_POSITIVE_Y,  // 1 positive Y
    GL_TEXTURE_CUBE_MAP_POSITIVE_Z,  // 2 positive Z
    GL_TEXTURE_CUBE_MAP_NEGATIVE_X,  // 3 negative X
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,  // 4 negative Y
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,  // 5 negative Z
};

#ifdef HALVEX_GLES
// OpenGL ES 3.0 takes sized internal formats, and depth in integers. It has
// no rectangle textures: the single-channel float formats, which 2D and cube
// textures refuse anyway, are red textures.
const GLFormat pixelFormats[] = {
    {GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA8, GL_TEXTURE_2D, false},                                   // 0 R8G8B8A8
    {GL_RED, GL_FLOAT, GL_R16F, GL_TEXTURE_2D, false},                                              // 1 FloatR16
    {GL_RED, GL_FLOAT, GL_R32F, GL_TEXTURE_2D, false},                                              // 2 FloatR32
    {GL_RGBA, GL_FLOAT, GL_RGBA16F, GL_TEXTURE_2D, false},                                          // 3 FloatR16G16B16A16
    {GL_RGBA, GL_FLOAT, GL_RGBA32F, GL_TEXTURE_2D, false},                                          // 4 FloatR32G32B32A32
    {GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_LUMINANCE, GL_TEXTURE_2D, false},                           // 5 Luminance8
    {GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, GL_DEPTH24_STENCIL8, GL_TEXTURE_2D, false},            // 6 Depth24Stencil8 (packed)
    {GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, GL_DEPTH_COMPONENT16, GL_TEXTURE_2D, false},            // 7 Depth16
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_UNSIGNED_BYTE, GL_RGBA8, GL_TEXTURE_2D, true},           // 8 DXT1
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_UNSIGNED_BYTE, GL_RGBA8, GL_TEXTURE_2D, true},           // 9 DXT3
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_UNSIGNED_BYTE, GL_RGBA8, GL_TEXTURE_2D, true},           // 10 DXT5
};

// 0 means the format cannot be a stand-alone surface.
const GLenum surfaceFormats[] = {
    GL_RGBA8,              // 0 R8G8B8A8
    0,                     // 1 FloatR16
    0,                     // 2 FloatR32
    GL_RGBA16F,            // 3 FloatR16G16B16A16 (EXT_color_buffer_float)
    GL_RGBA32F,            // 4 FloatR32G32B32A32 (EXT_color_buffer_float)
    0,                     // 5 Luminance8
    GL_DEPTH24_STENCIL8,   // 6 Depth24Stencil8 (packed)
    GL_DEPTH_COMPONENT16,  // 7 Depth16
};
#else
// The NVIDIA float formats of single-channel rectangle textures.
const GLint floatR16NV = 0x8884;
const GLint floatR32NV = 0x8885;

const GLFormat pixelFormats[] = {
    {GL_RGBA, GL_UNSIGNED_BYTE, 4, GL_TEXTURE_2D, false},                                           // 0 R8G8B8A8
    {GL_RGBA, GL_FLOAT, floatR16NV, GL_TEXTURE_RECTANGLE_ARB, false},                                // 1 FloatR16
    {GL_RGBA, GL_FLOAT, floatR32NV, GL_TEXTURE_RECTANGLE_ARB, false},                                // 2 FloatR32
    {GL_RGBA, GL_FLOAT, GL_RGBA16F_ARB, GL_TEXTURE_2D, false},                                       // 3 FloatR16G16B16A16
    {GL_RGBA, GL_FLOAT, GL_RGBA32F_ARB, GL_TEXTURE_2D, false},                                       // 4 FloatR32G32B32A32
    {GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, GL_TEXTURE_2D, false},                                       // 5 Luminance8
    {GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT, GL_DEPTH24_STENCIL8_EXT, GL_TEXTURE_2D, false}, // 6 Depth24Stencil8 (packed)
    {GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, GL_DEPTH_COMPONENT16, GL_TEXTURE_2D, false},              // 7 Depth16
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_UNSIGNED_BYTE, 4, GL_TEXTURE_2D, true},                   // 8 DXT1
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_UNSIGNED_BYTE, 4, GL_TEXTURE_2D, true},                   // 9 DXT3
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_UNSIGNED_BYTE, 4, GL_TEXTURE_2D, true},                   // 10 DXT5
};

// 0 means the format cannot be a stand-alone surface.
const GLenum surfaceFormats[] = {
    GL_RGBA,                  // 0 R8G8B8A8
    0,                        // 1 FloatR16
    0,                        // 2 FloatR32
    GL_RGBA16F_ARB,           // 3 FloatR16G16B16A16
    GL_RGBA32F_ARB,           // 4 FloatR32G32B32A32
    0,                        // 5 Luminance8
    GL_DEPTH24_STENCIL8_EXT,  // 6 Depth24Stencil8 (packed)
    GL_DEPTH_COMPONENT16,     // 7 Depth16
};

#endif

const GLenum magFilters[] = {
    0,           // 0 none: not allowed
    GL_NEAREST,  // 1 point
    GL_LINEAR,   // 2 linear
};

// By min filter (rows: none, point, linear) and mip filter (columns: none, point, linear).
const GLenum minFilters[3][3] = {
    {0, 0, 0},                                                                // none: not allowed
    {GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR},         // point
    {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR},            // linear
};

// Clamp means clamp to the edge texel, as on Direct3D 9: GL_CLAMP would mix
// in the border colour and darken the rim of every full-screen copy.
const GLenum addressModes[] = {
    GL_REPEAT,         // 0 wrap
    GL_CLAMP_TO_EDGE,  // 1 clamp
};

HALVEX_TABLE_COVERS(blendOperands, blendOperandCount);
HALVEX_TABLE_COVERS(compareFunctions, compareFunctionCount);
HALVEX_TABLE_COVERS(stencilOperations, stencilOperationCount);
HALVEX_TABLE_COVERS(primitiveTypes, primitiveTypeCount);
HALVEX_TABLE_COVERS(dataTypes, dataTypeCount);
HALVEX_TABLE_COVERS(bufferModes, bufferModeCount);
HALVEX_TABLE_COVERS(lockModes, lockModeCount);
HALVEX_TABLE_COVERS(textureFaces, textureFaceCount);
HALVEX_TABLE_COVERS(pixelFormats, pixelFormatCount);
HALVEX_TABLE_COVERS(magFilters, filterModeCount);
HALVEX_TABLE_COVERS(minFilters, filterModeCount);
HALVEX_TABLE_COVERS(addressModes, addressModeCount);

} // namespace

GLenum TranslateBlendOperand(int v) { return Translate(blendOperands, v, "Invalid blend operand enum"); }
GLenum TranslateCompareFunction(int v) { return Translate(compareFunctions, v, "Invalid compare function enum"); }
GLenum TranslateStencilOperation(int v) { return Translate(stencilOperations, v, "Invalid stencil operation enum"); }
GLenum TranslatePrimitiveType(int v) { return Translate(primitiveTypes, v, "Invalid primitive type enum"); }
GLenum TranslateDataType(int v) { return Translate(dataTypes, v, "Invalid data type enum"); }
GLenum TranslateBufferMode(int v) { return Translate(bufferModes, v, "Buffer mode enum not recognized"); }

GLenum TranslateLockMode(int v)
{
    return Translate(lockModes, v,
                  "Invalid lock operation. Buffer can not be locked with read-only and write-only at the same time",
                  ErrorInvalidState);
}

GLenum TranslateTextureFace(int v) { return Translate(textureFaces, v, "Invalid texture face enum"); }
GLFormat TranslatePixelFormat(int v) { return Translate(pixelFormats, v, "Invalid texture pixel type enum"); }

GLenum TranslateSurfaceFormat(int v)
{
    GLenum format = v >= 0 && v < 8 ? surfaceFormats[v] : 0;
    if (!format) {
        throw Exception("Unsupported surface format", ErrorUnsupported);
    }
    return format;
}

void CopyAttachment(int format, GLenum* attachment, GLbitfield* mask, bool* withStencil)
{
    *withStencil = false;
    if (format >= PixelFormatR8G8B8A8 && format <= PixelFormatLuminance8) {
        *attachment = GL_COLOR_ATTACHMENT0_EXT;
        *mask = GL_COLOR_BUFFER_BIT;
    } else if (format == PixelFormatDepth16) {
        *attachment = GL_DEPTH_ATTACHMENT_EXT;
        *mask = GL_DEPTH_BUFFER_BIT;
    } else if (format == PixelFormatDepth24Stencil8) {
        *attachment = GL_DEPTH_ATTACHMENT_EXT;
        *mask = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        *withStencil = true;
    } else {
        throw Exception("Copy(): unsupported pixel format", ErrorEnumOutOfRange);
    }
}

GLenum TranslateMinFilter(int minFilter, int mipFilter)
{
    GLenum value = minFilter >= 0 && minFilter < 3 && mipFilter >= 0 && mipFilter < 3 ? minFilters[minFilter][mipFilter] : 0;
    if (!value) {
        throw Exception("Illegal filter mode enum", ErrorEnumOutOfRange);
    }
    return value;
}

GLenum TranslateMagFilter(int magFilter)
{
    GLenum value = Translate(magFilters, magFilter, "Illegal filter mode enum");
    if (!value) {
        throw Exception("Illegal filter mode enum", ErrorEnumOutOfRange);
    }
    return value;
}

GLenum TranslateAddressMode(int mode) { return Translate(addressModes, mode, "Illegal filter mode enum"); }

} // namespace Graphics
} // namespace Halvex
