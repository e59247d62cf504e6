/*
 * Lets vorbisfile read a block of memory as if it were a file, through callbacks that share the
 * position in OggMemory.
 */
#include "OggMemory.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>

namespace Halvex {
namespace Sound {

namespace {

size_t ReadMemory(void* destination, size_t size, size_t count, void* source)
{
    OggMemory* m = static_cast<OggMemory*>(source);
    int64_t wanted = (int64_t)(size * count);
    const int64_t left = m->size - m->position;
    // Shortens a read at the end: with 100 bytes left, a request for 4096 items of size 1 returns
    // 100, and the next returns 0.
    if (wanted > left) {
        wanted = left;
    }
    if (wanted <= 0 || size == 0) {
        return 0;
    }
    std::memcpy(destination, m->data + m->position, (size_t)wanted);
    m->position += wanted;
    return (size_t)wanted / size;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    OggMemory* m = static_cast<OggMemory*>(source);
    const int64_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->position + offset : m->size + offset;
    // A target equal to size is allowed, since seeking to the end and asking the position is how
    // the length is found.
    if (target < 0 || target > m->size) {
        return -1;
    }
    m->position = target;
    return 0;
}

long TellMemory(void* source) { return (long)static_cast<OggMemory*>(source)->position; }

} // namespace

int OpenOggFromMemory(OggMemory* memory, OggVorbis_File* vorbis)
{
    // The null close callback leaves the bytes with their owner when ov_clear runs.
    const ov_callbacks callbacks = {ReadMemory, SeekMemory, nullptr, TellMemory};
    return ov_open_callbacks(memory, vorbis, nullptr, 0, callbacks);
}

} // namespace Sound
} // namespace Halvex
