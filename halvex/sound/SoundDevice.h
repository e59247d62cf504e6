#pragma once

#include "Buffer.h"

namespace Halvex {
namespace Sound {

// An outside sound device that makes buffers from PCM data. The show sets
// none; the asset proxy only keeps the interface for it.
class SoundDevice : public Object {
public:
    virtual Buffer* CreateBuffer(int size, int channels, int bitsPerSample, int frequency) = 0;
};

} // namespace Sound
} // namespace Halvex
