#pragma once

#include "GraphicsTypes.h"
#include "halvex/utils/Object.h"

namespace Halvex {
namespace Graphics {

// A 2D image that can be bound as a render target or copied: a texture level,
// a stand-alone render buffer or the back buffer.
class Surface : public Object {
public:
    // Called on the destination: copies a rectangle of source, scaled with the filter.
    virtual void Copy(Surface* source, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int x, int y,
                      int width, int height, FilterMode filter) = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
};

} // namespace Graphics
} // namespace Halvex
