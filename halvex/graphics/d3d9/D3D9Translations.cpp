#include "D3D9Translations.h"

#include "halvex/utils/Exception.h"

#include <cstdio>
#include <cstring>

namespace Halvex {
namespace Graphics {
namespace D3D9 {

D3DBLEND TranslateBlendOperand(int operand)
{
    static const D3DBLEND table[] = {D3DBLEND_ZERO,      D3DBLEND_ONE,          D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                                     D3DBLEND_SRCCOLOR,  D3DBLEND_INVSRCCOLOR,  D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA,
                                     D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR};
    if (operand < 0 || operand > 9) {
        throw Exception("Invalid blend operand enum", ErrorEnumOutOfRange);
    }
    return table[operand];
}

D3DCMPFUNC TranslateCompareFunction(int function)
{
    static const D3DCMPFUNC table[] = {D3DCMP_ALWAYS,   D3DCMP_LESS,         D3DCMP_LESSEQUAL, D3DCMP_EQUAL,
                                       D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_GREATER,   D3DCMP_NEVER};
    if (function < 0 || function > 7) {
        throw Exception("Invalid compare function enum", ErrorEnumOutOfRange);
    }
    return table[function];
}

D3DSTENCILOP TranslateStencilOperation(int operation)
{
    static const D3DSTENCILOP table[] = {D3DSTENCILOP_ZERO, D3DSTENCILOP_KEEP, D3DSTENCILOP_REPLACE,
                                         D3DSTENCILOP_INCR, D3DSTENCILOP_DECR, D3DSTENCILOP_INVERT};
    if (operation < 0 || operation > 5) {
        throw Exception("Invalid stencil operation enum", ErrorEnumOutOfRange);
    }
    return table[operation];
}

D3DPRIMITIVETYPE TranslatePrimitiveType(int type)
{
    static const D3DPRIMITIVETYPE table[] = {D3DPT_POINTLIST, D3DPT_LINELIST, D3DPT_LINESTRIP, D3DPT_TRIANGLELIST,
                                             D3DPT_TRIANGLESTRIP};
    if (type < 0 || type > 4) {
        throw Exception("Unsupported primitive type", ErrorEnumOutOfRange);
    }
    return table[type];
}

D3DCULL TranslateCullFace(int cullFace, int frontFace)
{
    switch (cullFace) {
    case CullFaceNone: return D3DCULL_NONE;
    case CullFaceFront: return frontFace ? D3DCULL_CCW : D3DCULL_CW;
    case CullFaceBack: return frontFace ? D3DCULL_CW : D3DCULL_CCW;
    }
    throw Exception("Invalid cull face enum", ErrorEnumOutOfRange);
}

D3DDECLTYPE TranslateElementType(int type, int componentCount, bool normalize)
{
    switch (type) {
    case DataTypeInt8:
        if (componentCount == 4) {
            return normalize ? D3DDECLTYPE_UBYTE4N : D3DDECLTYPE_UBYTE4;
        }
        throw Exception("Unsupported data type or component count in input layout. Only 4-component Int8 elements are "
                        "supported by DX9.",
                        ErrorUnsupported);
    case DataTypeInt16:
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

D3DFORMAT TranslatePixelFormat(int format)
{
    static const D3DFORMAT table[] = {D3DFMT_A8R8G8B8,      D3DFMT_R16F,          D3DFMT_R32F, D3DFMT_A16B16G16R16F,
                                      D3DFMT_A32B32G32R32F, D3DFMT_L8,            D3DFMT_D24S8, D3DFMT_D16,
                                      D3DFMT_DXT1,          D3DFMT_DXT3,          D3DFMT_DXT5};
    if (format < 0 || format > 10) {
        throw Exception("Unsupported pixel format", ErrorEnumOutOfRange);
    }
    return table[format];
}

D3DTEXTUREFILTERTYPE TranslateFilterMode(int mode)
{
    static const D3DTEXTUREFILTERTYPE table[] = {D3DTEXF_NONE, D3DTEXF_POINT, D3DTEXF_LINEAR};
    if (mode < 0 || mode > 2) {
        throw Exception("Illegal filter mode enum", ErrorEnumOutOfRange);
    }
    return table[mode];
}

D3DTEXTUREADDRESS TranslateAddressMode(int mode)
{
    if (mode == AddressModeWrap) {
        return D3DTADDRESS_WRAP;
    }
    if (mode == AddressModeClamp) {
        return D3DTADDRESS_CLAMP;
    }
    throw Exception("Illegal filter mode enum", ErrorEnumOutOfRange);
}

D3DCUBEMAP_FACES TranslateTextureFace(int face)
{
    static const D3DCUBEMAP_FACES table[] = {D3DCUBEMAP_FACE_POSITIVE_X, D3DCUBEMAP_FACE_POSITIVE_Y,
                                             D3DCUBEMAP_FACE_POSITIVE_Z, D3DCUBEMAP_FACE_NEGATIVE_X,
                                             D3DCUBEMAP_FACE_NEGATIVE_Y, D3DCUBEMAP_FACE_NEGATIVE_Z};
    if (face < 0 || face > 5) {
        throw Exception("Invalid cube face enum", ErrorEnumOutOfRange);
    }
    return table[face];
}

void TranslateSemantic(const char* name, D3DDECLUSAGE* usage, int* index)
{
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
            char formed[32];
            std::snprintf(formed, sizeof(formed), "%s%i", n.base, i);
            if ((i == 0 && std::strcmp(name, n.base) == 0) || std::strcmp(name, formed) == 0) {
                *usage = n.usage;
                *index = i;
                return;
            }
        }
    }
    throw Exception("Unsupported semantic for this backend (Direct3D9)", ErrorUnsupported);
}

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

bool IsCompressed(int format)
{
    return format == PixelFormatDXT1 || format == PixelFormatDXT3 || format == PixelFormatDXT5;
}

} // namespace D3D9
} // namespace Graphics
} // namespace Halvex
