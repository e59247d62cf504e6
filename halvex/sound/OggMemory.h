#pragma once

// Ogg Vorbis read from bytes in memory: the one source both the soundtrack's
// decoder and the asset loader's stream hand to vorbisfile. It seeks only
// within the bytes: a seek before the start or past the end fails, as
// vorbisfile expects of a file that cannot go there.

#include <cstdint>

struct OggVorbis_File;

namespace Halvex {
namespace Sound {

struct OggMemory {
    const char* data = nullptr;
    int64_t size = 0;
    int64_t position = 0;
};

// ov_open_callbacks over the bytes of `memory` (which must outlive `vorbis`);
// its result: 0 when they are an Ogg Vorbis stream.
int OpenOggFromMemory(OggMemory* memory, OggVorbis_File* vorbis);

} // namespace Sound
} // namespace Halvex
