#pragma once

#include "Buffer.h"

namespace Halvex {
namespace Graphics {

class IndexBuffer : public Buffer {
public:
    virtual IndexType GetIndexType() = 0;
};

} // namespace Graphics
} // namespace Halvex
