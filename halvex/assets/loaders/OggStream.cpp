/*
 * Decodes Ogg Vorbis data held in memory into interleaved float samples. The constructor opens the
 * decoder and takes channel count and rate from the first link; each Read then continues where the
 * last one stopped.
 */
#include "OggStream.h"

#include "halvex/utils/Exception.h"

#include <vorbis/vorbisfile.h>


namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

OggStream::OggStream(char* bytes, int byteCount)
    : data(bytes), vorbis(new OggVorbis_File), channels(0), frequency(0)
{
    memory.data = bytes;
    memory.size = byteCount;
    if (Sound::OpenOggFromMemory(&memory, vorbis) < 0) {
        // The destructor does not run when a constructor throws, so both allocations are freed
        // here.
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
        // A hole is a gap in the data, not its end, so decoding goes on.
        if (got == OV_HOLE) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // A later link of a chained stream may have fewer channels than the first.
        const int linkChannels = ov_info(vorbis, -1)->channels;
        // Turns one array per channel into interleaved frames: in stereo, frame 3 of channel 1
        // lands in out[7].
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
