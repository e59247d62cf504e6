#include "OggStream.h"

#include "halvex/utils/Exception.h"

#include <vorbis/vorbisfile.h>

#include <cstring>

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

namespace {

size_t ReadSource(void* destination, size_t size, size_t count, void* source)
{
    OggStream* s = static_cast<OggStream*>(source);
    int64_t wanted = (int64_t)(size * count);
    int64_t left = s->size - s->position;
    if (wanted > left) {
        wanted = left;
    }
    if (wanted <= 0 || size == 0) {
        return 0;
    }
    std::memcpy(destination, s->data + s->position, (size_t)wanted);
    s->position += wanted;
    return (size_t)wanted / size;
}

int SeekSource(void* source, ogg_int64_t offset, int whence)
{
    OggStream* s = static_cast<OggStream*>(source);
    int64_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? s->position + offset : s->size + offset;
    s->position = target < 0 ? 0 : target > s->size ? s->size : target;
    return 0;
}

long TellSource(void* source) { return (long)static_cast<OggStream*>(source)->position; }

} // namespace

OggStream::OggStream(char* bytes, int byteCount)
    : data(bytes), size(byteCount), position(0), vorbis(new OggVorbis_File), channels(0), frequency(0)
{
    ov_callbacks callbacks = {ReadSource, SeekSource, nullptr, TellSource};
    if (ov_open_callbacks(this, vorbis, nullptr, 0, callbacks) < 0) {
        delete vorbis;
        delete[] data;
        throw Exception("This does not appear to be an Ogg Stream");
    }
    vorbis_info* info = ov_info(vorbis, -1);
    channels = info->channels;
    frequency = (int)info->rate;
}

OggStream::~OggStream()
{
    ov_clear(vorbis);
    delete vorbis;
    delete[] data;
}

int OggStream::Read(float* out, int frames)
{
    int written = 0;
    while (written < frames) {
        float** pcm = nullptr;
        int bitstream = 0;
        long got = ov_read_float(vorbis, &pcm, frames - written, &bitstream);
        if (got == OV_HOLE) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // A later link of a chained stream may have fewer channels than the first.
        const int linkChannels = ov_info(vorbis, -1)->channels;
        for (long f = 0; f < got; ++f) {
            for (int c = 0; c < channels; ++c) {
                out[(written + f) * channels + c] = c < linkChannels ? pcm[c][f] : 0.0f;
            }
        }
        written += (int)got;
    }
    return written;
}

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
