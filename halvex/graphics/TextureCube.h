/*
 * Interface of a cube texture, addressed by face and mip level.
 */
#pragma once

#include "Surface.h"
#include "Texture.h"

namespace Halvex {
namespace Graphics {

class TextureCube : public Texture {
public:
    virtual void SetData(TextureFace face, int level, const void* data, bool generateMipmaps) = 0;
    // Takes no face, unlike SetData and GetSurface.
    virtual void GenerateMipmaps() = 0;
    virtual Surface* GetSurface(TextureFace face, int level) = 0;
    // Edge length.
    virtual int GetSize() = 0;
};

} // namespace Graphics
} // namespace Halvex
