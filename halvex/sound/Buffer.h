#pragma once

#include "halvex/utils/Object.h"

namespace Halvex {
namespace Sound {

// A sound buffer of an outside sound device.
class Buffer : public Object {
public:
    virtual void SetData(const void* data, int offset, int size) = 0;
};

} // namespace Sound
} // namespace Halvex
