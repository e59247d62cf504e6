/*
 * Interface of a volume texture, filled one mip level at a time.
 */
#pragma once

#include "Surface.h"
#include "Texture.h"

namespace Halvex {
namespace Graphics {

class Texture3D : public Texture {
public:
    virtual void SetData(int level, const void* data, bool generateMipmaps) = 0;
    virtual void GenerateMipmaps() = 0;
    // Chosen by level alone, with no depth slice.
    virtual Surface* GetSurface(int level) = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual int GetDepth() = 0;
};

} // namespace Graphics
} // namespace Halvex
