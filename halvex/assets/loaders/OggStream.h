#pragma once

#include "halvex/sound/OggMemory.h"
#include "halvex/utils/Stream.h"

#include <cstdint>

struct OggVorbis_File;

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

// An Ogg Vorbis file decoded from memory, in the file's own channels and rate.
class OggStream : public Audio::Stream {
public:
    // Takes the bytes (new[]); throws "This does not appear to be an Ogg Stream".
    OggStream(char* data, int size);
    ~OggStream() override;
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    int GetChannels() override { return channels; }
    int GetFrequency() override { return frequency; }
    int Read(float* out, int frames) override;

private:
    char* data;
    Sound::OggMemory memory;
    OggVorbis_File* vorbis;
    int channels;
    int frequency;
};

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
