#pragma once

#include "GraphicsTypes.h"
#include "halvex/utils/Object.h"

namespace Halvex {
namespace Graphics {

// A texture owns the surfaces it hands out for its levels.
class Texture : public Object {
public:
    virtual PixelFormat GetFormat() = 0;
    virtual TextureType GetType() = 0;
};

} // namespace Graphics
} // namespace Halvex
