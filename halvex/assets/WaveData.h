/*
 * Holds a sample buffer together with its format, either allocating the buffer or adopting one,
 * and frees it on destruction.
 */
#pragma once

#include "Asset.h"

#include <cstdint>

namespace Halvex {
namespace Utils {
namespace Assets {

// PCM samples as a WAV file stores them. Owns its buffer.
class WaveData : public Asset {
public:
    // The buffer starts zeroed. A size of zero or less still allocates one byte, so data is never
    // null here, while GetSize returns the size as given.
    WaveData(int32_t size, int32_t channels, int32_t bitsPerSample, int32_t frequency)
        : data(new char[size > 0 ? size : 1]()), size(size), channels(channels), bitsPerSample(bitsPerSample),
          frequency(frequency)
    {
    }
    // Adopts data, allocated with new[].
    WaveData(int32_t size, int32_t channels, int32_t bitsPerSample, int32_t frequency, char* data)
        : data(data), size(size), channels(channels), bitsPerSample(bitsPerSample), frequency(frequency)
    {
    }
    ~WaveData() override { delete[] data; }
    // A copy would share the pointer, and both destructors would delete the same buffer.
    WaveData(const WaveData&) = delete;
    WaveData& operator=(const WaveData&) = delete;

    int GetType() override { return AssetWaveData; }
    // The pointer is borrowed and valid only while this object lives.
    char* GetData() { return data; }
    int32_t GetSize() const { return size; }
    int32_t GetChannels() const { return channels; }
    int32_t GetBitsPerSample() const { return bitsPerSample; }
    int32_t GetFrequency() const { return frequency; }

private:
    char* data;
    int32_t size;
    int32_t channels;
    int32_t bitsPerSample;
    int32_t frequency;
};

} // namespace Assets
} // namespace Utils
} // namespace Halvex
