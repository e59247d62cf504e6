#include "OggDecoder.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <cstring>

namespace Halvex {
namespace Sound {

namespace {

const int outputRate = 44100;
const int chunkFrames = 1024;

size_t ReadMemory(void* destination, size_t size, size_t count, void* source)
{
    OggDecoder* d = static_cast<OggDecoder*>(source);
    int64_t wanted = (int64_t)(size * count);
    int64_t left = d->size - d->position;
    if (wanted > left) {
        wanted = left;
    }
    if (wanted <= 0) {
        return 0;
    }
    std::memcpy(destination, d->data + d->position, (size_t)wanted);
    d->position += wanted;
    return size ? (size_t)wanted / size : 0;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    OggDecoder* d = static_cast<OggDecoder*>(source);
    int64_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? d->position + offset : d->size + offset;
    if (target < 0 || target > d->size) {
        return -1;
    }
    d->position = target;
    return 0;
}

long TellMemory(void* source) { return (long)static_cast<OggDecoder*>(source)->position; }

} // namespace

OggDecoder::OggDecoder() : vorbis(nullptr), converter(nullptr), channels(0), totalFrames(0), ended(false) {}

OggDecoder::~OggDecoder()
{
    if (vorbis) {
        ov_clear(vorbis);
        delete vorbis;
    }
    if (converter) {
        SDL_FreeAudioStream(converter);
    }
}

bool OggDecoder::Open(const char* bytes, int64_t byteCount)
{
    data = bytes;
    size = byteCount;
    position = 0;
    vorbis = new OggVorbis_File;
    ov_callbacks callbacks = {ReadMemory, SeekMemory, nullptr, TellMemory};
    if (!bytes || byteCount <= 0 || ov_open_callbacks(this, vorbis, nullptr, 0, callbacks) != 0) {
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
    totalFrames = (int64_t)((double)sourceFrames * outputRate / info->rate + 0.5);
    converter = SDL_NewAudioStream(AUDIO_F32SYS, 2, (int)info->rate, AUDIO_F32SYS, 2, outputRate);
    return converter != nullptr;
}

int OggDecoder::Read(float* out, int count)
{
    const int frameBytes = 2 * sizeof(float);
    int done = 0;
    float interleaved[chunkFrames * 2];
    while (done < count) {
        int available = SDL_AudioStreamAvailable(converter) / frameBytes;
        if (available > 0) {
            int take = available < count - done ? available : count - done;
            int got = SDL_AudioStreamGet(converter, out + 2 * done, take * frameBytes);
            if (got <= 0) {
                break;
            }
            done += got / frameBytes;
            continue;
        }
        if (ended) {
            break;
        }
        float** pcm = nullptr;
        int bitstream = 0;
        long frames = ov_read_float(vorbis, &pcm, chunkFrames, &bitstream);
        if (frames == OV_HOLE) {
            continue;  // a gap in the data; decoding carries on after it
        }
        if (frames <= 0) {
            // The end, or data that cannot be decoded: what is buffered still plays.
            ended = true;
            SDL_AudioStreamFlush(converter);
            continue;
        }
        // Mono plays on both sides; beyond two channels, the first two are the front pair.
        for (long i = 0; i < frames; ++i) {
            interleaved[2 * i] = pcm[0][i];
            interleaved[2 * i + 1] = pcm[channels > 1 ? 1 : 0][i];
        }
        SDL_AudioStreamPut(converter, interleaved, (int)(frames * frameBytes));
    }
    return done;
}

void OggDecoder::Seek(int64_t frame)
{
    vorbis_info* info = ov_info(vorbis, -1);
    int64_t sourceFrame = (int64_t)((double)frame * info->rate / outputRate + 0.5);
    ov_pcm_seek(vorbis, sourceFrame);
    SDL_AudioStreamClear(converter);
    ended = false;
}

} // namespace Sound
} // namespace Halvex
