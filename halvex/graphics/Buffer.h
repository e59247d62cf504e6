#pragma once

#include "GraphicsTypes.h"
#include "halvex/utils/Object.h"

namespace Halvex {
namespace Graphics {

// Device memory for vertices or indices; owned by whoever created it.
class Buffer : public Object {
public:
    // Copies size bytes (the whole buffer when size is 0) to the byte offset.
    virtual void SetData(const void* data, int offset, int size) = 0;
    // A pointer to the byte at offset, valid until Unlock.
    virtual void* Lock(LockMode mode, int offset, int size) = 0;
    virtual void Unlock() = 0;
    virtual int GetSize() = 0;
};

} // namespace Graphics
} // namespace Halvex
