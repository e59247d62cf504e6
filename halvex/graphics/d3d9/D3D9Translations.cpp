/*
 * Converts the engine's graphics enums and vertex semantic names into Direct3D 9 values. Most
 * enums are looked up by position in constant tables, through the shared Translate helper, which
 * also receives the error message for that enum. Culling and vertex element types depend on more
 * than one argument and are decided by switches, while semantic names are compared as text. The
 * functions hold no changing state, so they can be called in any order. Two helpers at the end
 * describe how much memory texels take, which upload code needs alongside the translated format.
 */
#include "D3D9Translations.h"

#include "halvex/graphics/Translate.h"
#include "halvex/utils/Exception.h"

#include <cstdio>
#include <cstring>

namespace Halvex {
namespace Graphics {
namespace D3D9 {

namespace {

// As in the tables that follow, a row's position is the engine's enum value, so rows can't be
// reordered or inserted without changing the enum too.
const D3DBLEND blendOperands[] = {
    D3DBLEND_ZERO,          // 0 zero
    D3DBLEND_ONE,           // 1 one
    D3DBLEND_SRCALPHA,      // 2 source alpha
    D3DBLEND_INVSRCALPHA,   // 3 one minus source alpha
    D3DBLEND_SRCCOLOR,      // 4 source color
    D3DBLEND_INVSRCCOLOR,   // 5 one minus source color
    D3DBLEND_DESTALPHA,     // 6 destination alpha
    D3DBLEND_INVDESTALPHA,  // 7 one minus destination alpha
    D3DBLEND_DESTCOLOR,     // 8 destination color
    D3DBLEND_INVDESTCOLOR,  // 9 one minus destination color
};

// Direct3D numbers these differently (D3DCMP_NEVER is 1 and D3DCMP_ALWAYS is 8), so a cast or a
// fixed offset could not replace the table.
const D3DCMPFUNC compareFunctions[] = {
    D3DCMP_ALWAYS,        // 0 always
    D3DCMP_LESS,          // 1 less
    D3DCMP_LESSEQUAL,     // 2 less or equal
    D3DCMP_EQUAL,         // 3 equal
    D3DCMP_NOTEQUAL,      // 4 not equal
    D3DCMP_GREATEREQUAL,  // 5 greater or equal
    D3DCMP_GREATER,       // 6 greater
    D3DCMP_NEVER,         // 7 never
};

// INCR and DECR wrap, so 255 plus one becomes 0 in an 8-bit stencil; the clamping variants are
// INCRSAT and DECRSAT.
const D3DSTENCILOP stencilOperations[] = {
    D3DSTENCILOP_ZERO,     // 0 zero
    D3DSTENCILOP_KEEP,     // 1 keep
    D3DSTENCILOP_REPLACE,  // 2 replace
    D3DSTENCILOP_INCR,     // 3 increment, wrapping
    D3DSTENCILOP_DECR,     // 4 decrement, wrapping
    D3DSTENCILOP_INVERT,   // 5 invert
};

const D3DPRIMITIVETYPE primitiveTypes[] = {
    D3DPT_POINTLIST,      // 0 points
    D3DPT_LINELIST,       // 1 line list
    D3DPT_LINESTRIP,      // 2 line strip
    D3DPT_TRIANGLELIST,   // 3 triangle list
    D3DPT_TRIANGLESTRIP,  // 4 triangle strip
};

// D3DFMT_A8R8G8B8 is named from the high bits down, so its bytes in memory run blue, green, red,
// alpha. Data copied in or out of row 0 has to allow for that order. The 16-bit and 32-bit float
// rows start with red in memory.
const D3DFORMAT pixelFormats[] = {
    D3DFMT_A8R8G8B8,       // 0 R8G8B8A8
    D3DFMT_R16F,           // 1 FloatR16
    D3DFMT_R32F,           // 2 FloatR32
    D3DFMT_A16B16G16R16F,  // 3 FloatR16G16B16A16
    D3DFMT_A32B32G32R32F,  // 4 FloatR32G32B32A32
    D3DFMT_L8,             // 5 Luminance8
    D3DFMT_D24S8,          // 6 Depth24Stencil8
    D3DFMT_D16,            // 7 Depth16
    D3DFMT_DXT1,           // 8 DXT1
    D3DFMT_DXT3,           // 9 DXT3
    D3DFMT_DXT5,           // 10 DXT5
};

// None is useful as a mip filter, where it turns mipmapping off; D3D9SamplerState refuses it for
// magnification and minification.
const D3DTEXTUREFILTERTYPE filterModes[] = {
    D3DTEXF_NONE,    // 0 none
    D3DTEXF_POINT,   // 1 point
    D3DTEXF_LINEAR,  // 2 linear
};

const D3DTEXTUREADDRESS addressModes[] = {
    D3DTADDRESS_WRAP,   // 0 wrap
    D3DTADDRESS_CLAMP,  // 1 clamp
};

// The three positive faces come first here, while Direct3D alternates positive and negative. Value
// 1 is therefore positive Y, which Direct3D numbers 2.
const D3DCUBEMAP_FACES textureFaces[] = {
    D3DCUBEMAP_FACE_POSITIVE_X,  // 0 positive X
    D3DCUBEMAP_FACE_POSITIVE_Y,  // 1 positive Y
    D3DCUBEMAP_FACE_POSITIVE_Z,  // 2 positive Z
    D3DCUBEMAP_FACE_NEGATIVE_X,  // 3 negative X
    D3DCUBEMAP_FACE_NEGATIVE_Y,  // 4 negative Y
    D3DCUBEMAP_FACE_NEGATIVE_Z,  // 5 negative Z
};

// Each table is paired with the count of its enum, so a new enum value needs a row here at its own
// position.
HALVEX_TABLE_COVERS(blendOperands, blendOperandCount);
HALVEX_TABLE_COVERS(compareFunctions, compareFunctionCount);
HALVEX_TABLE_COVERS(stencilOperations, stencilOperationCount);
HALVEX_TABLE_COVERS(primitiveTypes, primitiveTypeCount);
HALVEX_TABLE_COVERS(pixelFormats, pixelFormatCount);
HALVEX_TABLE_COVERS(filterModes, filterModeCount);
HALVEX_TABLE_COVERS(addressModes, addressModeCount);
HALVEX_TABLE_COVERS(textureFaces, textureFaceCount);

} // namespace

D3DBLEND TranslateBlendOperand(int operand) { return Translate(blendOperands, operand, "Invalid blend operand enum"); }

D3DCMPFUNC TranslateCompareFunction(int function)
{
    return Translate(compareFunctions, function, "Invalid compare function enum");
}

D3DSTENCILOP TranslateStencilOperation(int operation)
{
    return Translate(stencilOperations, operation, "Invalid stencil operation enum");
}

D3DPRIMITIVETYPE TranslatePrimitiveType(int type) { return Translate(primitiveTypes, type, "Unsupported primitive type"); }

// Direct3D is told which winding to drop, not which side. A non-zero frontFace means front faces
// wind counterclockwise, so culling the back drops clockwise triangles; zero swaps the two.
D3DCULL TranslateCullFace(int cullFace, int frontFace)
{
    switch (cullFace) {
    case CullFaceNone: return D3DCULL_NONE;
    case CullFaceFront: return frontFace ? D3DCULL_CCW : D3DCULL_CW;
    case CullFaceBack: return frontFace ? D3DCULL_CW : D3DCULL_CCW;
    }
    throw Exception("Invalid cull face enum", ErrorEnumOutOfRange);
}

// The type and the component count choose the declaration together. The normalize flag matters for
// the integer types and is ignored for floats. A known type with a count it can't take gives
// ErrorUnsupported, an unknown type ErrorEnumOutOfRange.
D3DDECLTYPE TranslateElementType(int type, int componentCount, bool normalize)
{
    switch (type) {
    case DataTypeInt8:
        // Direct3D 9 has no signed 8-bit type: the bytes are read unsigned,
        // where OpenGL reads them signed (GL_BYTE).
        if (componentCount == 4) {
            // With normalize a byte of 255 reaches the shader as 1.0, without it as 255.0.
            return normalize ? D3DDECLTYPE_UBYTE4N : D3DDECLTYPE_UBYTE4;
        }
        throw Exception("Unsupported data type or component count in input layout. Only 4-component Int8 elements are "
                        "supported by DX9.",
                        ErrorUnsupported);
    case DataTypeInt16:
        // Three 16-bit components have no declaration type, so such data must be padded to four.
        if (componentCount == 2) {
            return normalize ? D3DDECLTYPE_SHORT2N : D3DDECLTYPE_SHORT2;
        }
        if (componentCount == 4) {
            return normalize ? D3DDECLTYPE_SHORT4N : D3DDECLTYPE_SHORT4;
        }
        throw Exception("Unsupported data type or component count in input layout. Only 2 or 4 component Int16 "
                        "elements are supported by DX9.",
                        ErrorUnsupported);
    case DataTypeFloat32:
        // A count outside 1 to 4 leaves this inner switch and reaches the throw just below it, not
        // the one for unknown types.
        switch (componentCount) {
        case 1: return D3DDECLTYPE_FLOAT1;
        case 2: return D3DDECLTYPE_FLOAT2;
        case 3: return D3DDECLTYPE_FLOAT3;
        case 4: return D3DDECLTYPE_FLOAT4;
        }
        throw Exception("Unsupported data type or component count in input layout. Only 1-4 component Float32 "
                        "elements are supported by DX9.",
                        ErrorUnsupported);
    }
    throw Exception("Unsupported data type enum by DX9", ErrorEnumOutOfRange);
}

D3DFORMAT TranslatePixelFormat(int format) { return Translate(pixelFormats, format, "Unsupported pixel format"); }

D3DTEXTUREFILTERTYPE TranslateFilterMode(int mode) { return Translate(filterModes, mode, "Illegal filter mode enum"); }

D3DTEXTUREADDRESS TranslateAddressMode(int mode) { return Translate(addressModes, mode, "Illegal filter mode enum"); }

D3DCUBEMAP_FACES TranslateTextureFace(int face) { return Translate(textureFaces, face, "Invalid cube face enum"); }

// Both outputs must be valid pointers; they are written on a match and left as they were when the
// name is refused.
void TranslateSemantic(const char* name, D3DDECLUSAGE* usage, int* index)
{
    // The last field is how many indices are accepted, counted from 0: the 8 for TEXCOORD allows
    // TEXCOORD0 to TEXCOORD7.
    static const struct {
        const char* base;
        D3DDECLUSAGE usage;
        int indices;
    } names[] = {
        {"POSITION", D3DDECLUSAGE_POSITION, 2},  {"NORMAL", D3DDECLUSAGE_NORMAL, 3},
        {"COLOR", D3DDECLUSAGE_COLOR, 2},        {"TEXCOORD", D3DDECLUSAGE_TEXCOORD, 8},
        {"BLENDWEIGHT", D3DDECLUSAGE_BLENDWEIGHT, 1}, {"BLENDINDICES", D3DDECLUSAGE_BLENDINDICES, 1},
        {"TESSFACTOR", D3DDECLUSAGE_TESSFACTOR, 1},   {"FOGCOORD", D3DDECLUSAGE_FOG, 1},
        {"PSIZE", D3DDECLUSAGE_PSIZE, 2},        {"TANGENT", D3DDECLUSAGE_TANGENT, 3},
        {"BINORMAL", D3DDECLUSAGE_BINORMAL, 3},
    };
    for (const auto& n : names) {
        for (int i = 0; i < n.indices; ++i) {
            // The longest base, BLENDINDICES, needs 14 bytes with one digit and the terminator, so
            // 32 leaves room for longer entries.
            char formed[32];
            std::snprintf(formed, sizeof(formed), "%s%i", n.base, i);
            // A bare name means index 0, so "COLOR" and "COLOR0" give the same result. "COLOR1"
            // matches when i is 1, and "COLOR2" matches nothing and throws. The comparison is
            // case-sensitive and covers the whole name.
            if ((i == 0 && std::strcmp(name, n.base) == 0) || std::strcmp(name, formed) == 0) {
                *usage = n.usage;
                *index = i;
                return;
            }
        }
    }
    throw Exception("Unsupported semantic for this backend (Direct3D9)", ErrorUnsupported);
}

// For the compressed formats the result is for a block of 16 texels: an 8 x 8 DXT1 level has 4
// blocks and takes 32 bytes. A value outside the enum also gives 0 here, where the Translate
// functions throw.
int BytesPerTexel(int format)
{
    switch (format) {
    case PixelFormatR8G8B8A8: return 4;
    case PixelFormatFloatR16: return 2;
    case PixelFormatFloatR32: return 4;
    case PixelFormatFloatR16G16B16A16: return 8;
    case PixelFormatFloatR32G32B32A32: return 16;
    case PixelFormatLuminance8: return 1;
    case PixelFormatDXT1: return 8;
    case PixelFormatDXT3:
    case PixelFormatDXT5: return 16;
    }
    return 0;
}

// Tells whether the size from BytesPerTexel counts blocks or single texels. Sizes in blocks round
// up, so a 5 x 5 level needs 2 x 2 blocks. A new compressed format has to be added to both
// functions.
bool IsCompressed(int format)
{
    return format == PixelFormatDXT1 || format == PixelFormatDXT3 || format == PixelFormatDXT5;
}

} // namespace D3D9
} // namespace Graphics
} // namespace Halvex
