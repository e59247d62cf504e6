#include "OggDecoder.h"

#include <vorbis/vorbisfile.h>

#include <cstring>

namespace Halvex {
namespace Sound {

namespace {

const int outputRate = 44100;


} // namespace

OggDecoder::OggDecoder() : vorbis(nullptr), channels(0), rate(0), totalFrames(0), ended(false) {}

OggDecoder::~OggDecoder()
{
    if (vorbis) {
        ov_clear(vorbis);
        delete vorbis;
    }
}

bool OggDecoder::Open(const char* bytes, int64_t byteCount)
{
    memory.data = bytes;
    memory.size = byteCount;
    memory.position = 0;
    vorbis = new OggVorbis_File;
    if (!bytes || byteCount <= 0 || OpenOggFromMemory(&memory, vorbis) != 0) {
        delete vorbis;
        vorbis = nullptr;
        return false;
    }
    vorbis_info* info = ov_info(vorbis, -1);
    ogg_int64_t sourceFrames = ov_pcm_total(vorbis, -1);
    if (!info || info->channels < 1 || info->rate <= 0 || sourceFrames < 0) {
        return false;
    }
    channels = info->channels;
    rate = info->rate;
    totalFrames = (int64_t)((double)sourceFrames * outputRate / rate + 0.5);
    return true;
}

bool OggDecoder::Decode()
{
    for (;;) {
        float** pcm = nullptr;
        int bitstream = 0;
        long frames = ov_read_float(vorbis, &pcm, chunkFrames, &bitstream);
        if (frames == OV_HOLE) {
            continue;  // a gap in the data; decoding carries on after it
        }
        if (frames <= 0) {
            return false;  // the end, or data that cannot be decoded
        }
        // A chained stream may change its layout from link to link: the
        // channels are this link's. Mono plays on both sides; beyond two
        // channels, the first two are the front pair.
        const vorbis_info* link = ov_info(vorbis, bitstream);
        if (!link || link->channels < 1) {
            return false;
        }
        const float* left = pcm[0];
        const float* right = pcm[link->channels > 1 ? 1 : 0];
        for (long i = 0; i < frames; ++i) {
            decoded[2 * (count + i)] = left[i];
            decoded[2 * (count + i) + 1] = right[i];
        }
        count += (int)frames;
        return true;
    }
}

int OggDecoder::Read(float* out, int wanted)
{
    // Output frame k sits at source position k * rate / 44100; it is
    // interpolated between the two source frames around it (a copy when the
    // rates match).
    int done = 0;
    while (done < wanted) {
        const int64_t at = next * rate;
        const int64_t i = at / outputRate;
        const int64_t decodedEnd = base + count;
        if (i + 1 < decodedEnd || (ended && i < decodedEnd)) {
            const float* a = decoded + 2 * (i - base);
            const float* b = i + 1 < decodedEnd ? a + 2 : a;
            const float t = float(at % outputRate) / float(outputRate);
            out[2 * done] = a[0] + (b[0] - a[0]) * t;
            out[2 * done + 1] = a[1] + (b[1] - a[1]) * t;
            ++done;
            ++next;
            continue;
        }
        if (ended) {
            break;
        }
        // Keep the one frame still needed, drop the rest, decode what follows.
        if (i == decodedEnd - 1) {
            decoded[0] = decoded[2 * (i - base)];
            decoded[1] = decoded[2 * (i - base) + 1];
            base = i;
            count = 1;
        } else {
            base = decodedEnd;
            count = 0;
        }
        if (!Decode()) {
            ended = true;
        }
    }
    return done;
}

void OggDecoder::Seek(int64_t frame)
{
    next = frame < 0 ? 0 : frame;
    base = next * rate / outputRate;
    count = 0;
    ov_pcm_seek(vorbis, base);
    ended = false;
}

} // namespace Sound
} // namespace Halvex
