#pragma once

#include "Buffer.h"

namespace Halvex {
namespace Graphics {

class VertexBuffer : public Buffer {
public:
    // Bytes per vertex, given at creation.
    virtual int GetStride() = 0;
};

} // namespace Graphics
} // namespace Halvex
