#pragma once

#include "halvex/graphics/GraphicsTypes.h"
#include "halvex/utils/WindowsApi.h"

#include <d3d9.h>

namespace Halvex {
namespace Graphics {
// The backends share names for their tables; these are Direct3D 9's.
namespace D3D9 {

// Device values to Direct3D 9 values. Each throws the backend's message
// (code 4, or as noted) for a value outside its table.
D3DBLEND TranslateBlendOperand(int operand);
D3DCMPFUNC TranslateCompareFunction(int function);
D3DSTENCILOP TranslateStencilOperation(int operation);
D3DPRIMITIVETYPE TranslatePrimitiveType(int type);
D3DCULL TranslateCullFace(int cullFace, int frontFace);
// The declaration type of an input element (codes 2 and 4).
D3DDECLTYPE TranslateElementType(int type, int componentCount, bool normalize);
D3DFORMAT TranslatePixelFormat(int format);
D3DTEXTUREFILTERTYPE TranslateFilterMode(int mode);
D3DTEXTUREADDRESS TranslateAddressMode(int mode);
D3DCUBEMAP_FACES TranslateTextureFace(int face);
// The declaration usage and index a semantic name stands for (code 2 when
// this backend does not take it).
void TranslateSemantic(const char* name, D3DDECLUSAGE* usage, int* index);

// Bytes per texel (per 4 x 4 block for the compressed formats); 0 for the depth formats.
int BytesPerTexel(int format);
bool IsCompressed(int format);

} // namespace D3D9
} // namespace Graphics
} // namespace Halvex
