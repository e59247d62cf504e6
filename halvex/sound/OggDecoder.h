#pragma once

#include "OggMemory.h"

#include <cstdint>

struct OggVorbis_File;

namespace Halvex {
namespace Sound {

// Decodes an Ogg Vorbis file held in memory into 44100 Hz stereo float frames,
// converting other rates and channel counts. Owned by its stream; the bytes
// must outlive it.
class OggDecoder {
public:
    OggDecoder();
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    // False when the bytes are not an Ogg Vorbis stream.
    bool Open(const char* data, int64_t size);
    // Length in output frames.
    int64_t Frames() const { return totalFrames; }
    // Fills up to count interleaved stereo frames; returns how many (fewer only at the end).
    int Read(float* out, int count);
    // Moves to an output frame.
    void Seek(int64_t frame);

private:
    OggMemory memory;
    static const int chunkFrames = 1024;

    // Appends up to one chunk of decoded stereo frames; false at the end.
    bool Decode();

    OggVorbis_File* vorbis;
    int channels;
    long rate;
    // Decoded source frames base .. base + count - 1, interleaved stereo.
    float decoded[2 * (chunkFrames + 1)];
    int64_t base = 0;
    int count = 0;
    int64_t next = 0;  // the output frame Read makes next
    int64_t totalFrames;
    bool ended;
};

} // namespace Sound
} // namespace Halvex
