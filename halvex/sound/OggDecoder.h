#pragma once

#include <cstdint>

struct OggVorbis_File;
struct _SDL_AudioStream;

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

    // The memory the vorbisfile callbacks read from.
    const char* data = nullptr;
    int64_t size = 0;
    int64_t position = 0;

private:
    OggVorbis_File* vorbis;
    _SDL_AudioStream* converter;
    int channels;
    int64_t totalFrames;
    bool ended;
};

} // namespace Sound
} // namespace Halvex
