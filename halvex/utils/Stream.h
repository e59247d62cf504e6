#pragma once

#include "Object.h"

namespace Halvex {
namespace Utils {
namespace Audio {

// Decoded audio, read as interleaved 32-bit float frames.
class Stream : public Object {
public:
    virtual int GetChannels() { return 1; }
    virtual int GetFrequency() { return 44100; }
    // Writes up to frames frames to out; returns how many (0 at the end).
    virtual int Read(float* out, int frames) = 0;
};

} // namespace Audio
} // namespace Utils
} // namespace Halvex
