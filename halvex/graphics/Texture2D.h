#pragma once

#include "Surface.h"
#include "Texture.h"

namespace Halvex {
namespace Graphics {

class Texture2D : public Texture {
public:
    virtual void SetData(int level, const void* data, bool generateMipmaps) = 0;
    virtual void GenerateMipmaps() = 0;
    // Made on the first call for a level and kept; owned by the texture.
    virtual Surface* GetSurface(int level) = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
};

} // namespace Graphics
} // namespace Halvex
