// The mixer, in sections:
//   state       streams, channels, the process-wide mixer
//   mixing      the callback that decodes, mixes, tracks positions and analyses
//   devices     the audio device (SDL's, or waveOut on Windows), or the silent
//               clock thread in its place (in the browser, which has no
//               threads, the silent mixing catches up when positions are read)
//   calls       the library's calls, made from the caller's thread

#include "Sound.h"

#include "OggDecoder.h"
#include "Spectrum.h"

#ifdef _WIN32
#include "halvex/utils/WindowsApi.h"
#include <mmsystem.h>
#else
#include <SDL.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <cstring>
#include <thread>
#include <vector>

namespace Halvex {
namespace Sound {

// ---------------------------------------------------------------- state

// A unit of the mix that can be switched on and off; the only one is the
// spectrum's analysis, which costs nothing while off.
struct Unit {
    std::atomic<bool> active{false};
};

// A stream's position is published by the mixing thread under a sequence
// lock, so the caller reads the three values of one update, never a mix of two.
struct Stream {
    OggDecoder decoder;

    std::atomic<uint32_t> sequence{0};
    std::atomic<int64_t> handedFrames{0};   // after the update's callback
    std::atomic<int64_t> handedAtNs{0};     // when that callback ran
    std::atomic<int64_t> latencyFrames{0};  // handed but not yet heard at that moment
    std::atomic<int64_t> chunkFrames{0};    // what that callback handed
    std::atomic<bool> finished{false};

    // The caller's thread only.
    int64_t lastReported = 0;
    int manualMs = 0;
    bool held = false;      // on a paused channel: the position stays at heldAt
    int64_t heldAt = 0;
};

namespace {

const int maxChannelLimit = 256;
const int historyFrames = 1 << 15;  // mono history of the mix, for the spectrum
const int callbackFrames = 1024;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Channel {
    std::atomic<Stream*> stream{nullptr};
    std::atomic<int> volume{255};
    std::atomic<bool> paused{false};
};

struct Mixer {
    bool manual = false;
    uint64_t analysedKey = 0;  // what the manual clock's last spectrum was made from
    int channelCount = 0;
    Channel channels[maxChannelLimit];
    std::vector<Stream*> streams;  // every stream opened, freed by Close

#ifdef _WIN32
    HWAVEOUT device = nullptr;
    HANDLE bufferDone = nullptr;   // signalled by waveOut as each buffer finishes
    std::thread feeder;
#else
    SDL_AudioDeviceID device = 0;
#endif
    int deviceFrames = 0;          // what the device holds beyond the buffer being filled
#ifdef __EMSCRIPTEN__
    bool silent = false;           // no device: mixed when positions are read
    std::chrono::steady_clock::time_point silentStart;
    int64_t silentChunks = 0;
    std::vector<float> silentBuffer;
#else
    std::thread silentClock;
#endif
    std::atomic<bool> stopping{false};

    // The mixing thread only.
    std::vector<float> scratch;
    std::vector<float> history = std::vector<float>(historyFrames, 0.0f);
    int64_t historyEnd = 0;
    float window[Spectrum::frames];
    Spectrum analyser;

    // Triple buffer: the mixing thread fills `back`, swaps it into `latest`
    // with the fresh bit set; the caller swaps `latest` into `front`.
    float spectra[3][Spectrum::bands] = {};
    std::atomic<int> latest{1};
    int back = 0;
    int front = 2;
    Unit fftUnit;

    // Held by every mix; only closing a stream waits for it, so the mixing
    // thread never reads a stream that is being freed.
    std::mutex mixing;
};

const int freshBit = 4;

Mixer* mixer = nullptr;
bool manualRequested = false;

// ---------------------------------------------------------------- mixing

void Publish(Stream* s, int64_t handed, int64_t at, int64_t latency, int64_t chunk, bool finished)
{
    uint32_t seq = s->sequence.load(std::memory_order_relaxed);
    s->sequence.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    s->handedFrames.store(handed, std::memory_order_relaxed);
    s->handedAtNs.store(at, std::memory_order_relaxed);
    s->latencyFrames.store(latency, std::memory_order_relaxed);
    s->chunkFrames.store(chunk, std::memory_order_relaxed);
    s->finished.store(finished, std::memory_order_relaxed);
    s->sequence.store(seq + 2, std::memory_order_release);
}

// Fills frames of interleaved stereo output; the frames reach the listener
// after extraLatency more frames have played.
void Mix(float* out, int frames, int extraLatency)
{
    Mixer& m = *mixer;
    std::lock_guard<std::mutex> hold(m.mixing);
    const int64_t now = NowNs();
    std::memset(out, 0, sizeof(float) * 2 * frames);
    if ((int)m.scratch.size() < 2 * frames) {
        m.scratch.resize(2 * frames);
    }
    for (int c = 0; c < m.channelCount; ++c) {
        Stream* s = m.channels[c].stream.load(std::memory_order_acquire);
        if (!s || s->finished.load(std::memory_order_relaxed) || m.channels[c].paused.load(std::memory_order_relaxed)) {
            continue;
        }
        const int got = s->decoder.Read(m.scratch.data(), frames);
        const float volume = m.channels[c].volume.load(std::memory_order_relaxed) / 255.0f;
        for (int i = 0; i < 2 * got; ++i) {
            out[i] += m.scratch[i] * volume;
        }
        const int64_t handed = s->handedFrames.load(std::memory_order_relaxed) + got;
        Publish(s, handed, now, frames + extraLatency, frames, got < frames);
    }

    for (int i = 0; i < frames; ++i) {
        m.history[(m.historyEnd + i) & (historyFrames - 1)] = 0.5f * (out[2 * i] + out[2 * i + 1]);
    }
    m.historyEnd += frames;
    if (m.fftUnit.active.load(std::memory_order_relaxed)) {
        // The frames heard now end where this callback's and the device's frames begin.
        const int64_t heardEnd = m.historyEnd - frames - extraLatency;
        for (int i = 0; i < Spectrum::frames; ++i) {
            int64_t at = heardEnd - Spectrum::frames + i;
            m.window[i] = at < 0 ? 0.0f : m.history[at & (historyFrames - 1)];
        }
        m.analyser.Compute(m.window, m.spectra[m.back]);
        m.back = m.latest.exchange(m.back | freshBit, std::memory_order_acq_rel) & 3;
    }
}

// ---------------------------------------------------------------- devices

#ifndef _WIN32
void DeviceCallback(void*, Uint8* stream, int bytes)
{
    Mix(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)), mixer->deviceFrames);
}
#endif

#ifdef __EMSCRIPTEN__
// Without an audio device, the chunks the wall clock has reached since the
// start are mixed before a position or the spectrum is read: the same mixing
// at the same pace as the silent clock's thread elsewhere.
void CatchUpSilently()
{
    Mixer& m = *mixer;
    if (!m.silent) {
        return;
    }
    const int64_t due = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                             m.silentStart)
                            .count() *
                        mixRate / (1000000000LL * callbackFrames);
    // A page in the background is not mixed for: it starts again from now.
    if (due - m.silentChunks > 64) {
        m.silentChunks = due - 64;
    }
    for (; m.silentChunks < due; ++m.silentChunks) {
        Mix(m.silentBuffer.data(), callbackFrames, 0);
    }
}
#else
// Without an audio device, the same mixing runs at the pace of the wall
// clock, so positions and the spectrum behave as if someone listened.
void SilentClock()
{
    std::vector<float> buffer(2 * callbackFrames);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t chunk = 0; !mixer->stopping.load(); ++chunk) {
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(chunk * callbackFrames * 1000000000LL / mixRate));
        Mix(buffer.data(), callbackFrames, 0);
    }
}
#endif

#ifdef _WIN32
// waveOut plays a queue of buffers; the feeder keeps it full, refilling each
// buffer as the device hands it back. What is queued behind the buffer being
// filled is the device's latency.
const int waveBuffers = 4;

void Feed()
{
    Mixer& m = *mixer;
    std::vector<float> mix(2 * callbackFrames);
    std::vector<int16_t> samples(size_t(waveBuffers) * 2 * callbackFrames);
    WAVEHDR headers[waveBuffers] = {};
    for (int i = 0; i < waveBuffers; ++i) {
        headers[i].lpData = reinterpret_cast<LPSTR>(samples.data() + size_t(i) * 2 * callbackFrames);
        headers[i].dwBufferLength = DWORD(2 * callbackFrames * sizeof(int16_t));
        waveOutPrepareHeader(m.device, &headers[i], sizeof(WAVEHDR));
        headers[i].dwFlags |= WHDR_DONE;
    }
    // A device without a clock of its own (a null driver) hands buffers back
    // at once; the feeder then keeps to the wall clock, never more than the
    // queue ahead of it, so positions still follow real time.
    const auto start = std::chrono::steady_clock::now();
    int64_t fed = 0;
    while (!m.stopping.load()) {
        bool wrote = false;
        for (int i = 0; i < waveBuffers; ++i) {
            if (!(headers[i].dwFlags & WHDR_DONE)) {
                continue;
            }
            const int64_t due = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - start).count() * mixRate / 1000000 +
                                int64_t(waveBuffers + 1) * callbackFrames;
            if (fed >= due) {
                break;
            }
            fed += callbackFrames;
            Mix(mix.data(), callbackFrames, m.deviceFrames);
            int16_t* out = reinterpret_cast<int16_t*>(headers[i].lpData);
            for (int k = 0; k < 2 * callbackFrames; ++k) {
                const float v = mix[k] < -1.0f ? -1.0f : mix[k] > 1.0f ? 1.0f : mix[k];
                out[k] = int16_t(v * 32767.0f);
            }
            headers[i].dwFlags &= ~DWORD(WHDR_DONE);
            waveOutWrite(m.device, &headers[i], sizeof(WAVEHDR));
            wrote = true;
        }
        if (!wrote) {
            WaitForSingleObject(m.bufferDone, 10);
        }
    }
    waveOutReset(m.device);
    for (int i = 0; i < waveBuffers; ++i) {
        waveOutUnprepareHeader(m.device, &headers[i], sizeof(WAVEHDR));
    }
}

bool OpenDevice(Mixer& m)
{
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = mixRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = format.nChannels * format.wBitsPerSample / 8;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    m.bufferDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!m.bufferDone) {
        return false;
    }
    if (waveOutOpen(&m.device, WAVE_MAPPER, &format, DWORD_PTR(m.bufferDone), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        m.device = nullptr;
        CloseHandle(m.bufferDone);
        m.bufferDone = nullptr;
        return false;
    }
    m.deviceFrames = (waveBuffers - 1) * callbackFrames;
    m.feeder = std::thread(Feed);
    return true;
}

void CloseDevice(Mixer& m)
{
    m.stopping = true;
    SetEvent(m.bufferDone);
    m.feeder.join();
    waveOutClose(m.device);
    CloseHandle(m.bufferDone);
    m.device = nullptr;
}
#else
bool OpenDevice(Mixer& m)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    SDL_AudioSpec want = {};
    want.freq = mixRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = callbackFrames;
    want.callback = DeviceCallback;
    SDL_AudioSpec have = {};
    // No changes allowed: SDL converts to whatever the hardware takes.
    m.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    m.deviceFrames = have.samples;
    SDL_PauseAudioDevice(m.device, 0);
    return true;
}

void CloseDevice(Mixer& m)
{
    SDL_CloseAudioDevice(m.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m.device = 0;
}
#endif

int64_t HeardFrames(Stream* s)
{

    uint32_t before, after;
    int64_t handed, at, latency, chunk;
    bool finished;
    do {
        before = s->sequence.load(std::memory_order_acquire);
        handed = s->handedFrames.load(std::memory_order_relaxed);
        at = s->handedAtNs.load(std::memory_order_relaxed);
        latency = s->latencyFrames.load(std::memory_order_relaxed);
        chunk = s->chunkFrames.load(std::memory_order_relaxed);
        finished = s->finished.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        after = s->sequence.load(std::memory_order_relaxed);
    } while ((before & 1) || before != after);
    if (before == 0) {
        return 0;  // nothing handed yet
    }
    // Between two callbacks the position moves on with the wall clock, by at
    // most one callback's worth, so it never runs ahead of the audio.
    const int64_t base = handed - latency;
    const int64_t elapsed = (NowNs() - at) * mixRate / 1000000000LL;
    // A finished stream runs on to its full length even when the decoder gave
    // a few frames fewer than the file's header promised: the show ends on it.
    const int64_t total = s->decoder.Frames();
    const int64_t limit = finished ? (handed > total ? handed : total) : base + chunk;
    int64_t heard = base + elapsed;
    heard = heard > limit ? limit : heard;
    heard = heard < 0 ? 0 : heard;
    // Time never runs backwards for the caller.
    if (heard < s->lastReported) {
        heard = s->lastReported;
    }
    s->lastReported = heard;
    return heard;
}

// Starts the stream's playing and its position afresh at frame, as if it had
// just been handed there: the position reads frame at once and moves on when
// the next mix hands what follows it.
void Restart(Stream* s, int64_t frame)
{
    Mixer& m = *mixer;
    {
        std::lock_guard<std::mutex> hold(m.mixing);
        s->decoder.Seek(frame);
        Publish(s, frame, NowNs(), 0, 0, false);
        // What was heard before the jump is not what is heard now.
        std::fill(m.history.begin(), m.history.end(), 0.0f);
    }
    s->lastReported = frame;
    s->heldAt = frame;
}

} // namespace

// ---------------------------------------------------------------- calls

bool Init(int rate, int maxChannels, unsigned flags)
{
    if (mixer || rate != mixRate || maxChannels < 1 || maxChannels > maxChannelLimit) {
        return false;
    }
    mixer = new Mixer;
    mixer->channelCount = maxChannels;
    mixer->manual = manualRequested;
    // Sized for any callback the device will ask for, so mixing does not allocate.
    mixer->scratch.resize(2 * 16384);
    if (!mixer->manual && !OpenDevice(*mixer)) {
#ifdef __EMSCRIPTEN__
        mixer->silent = true;
        mixer->silentStart = std::chrono::steady_clock::now();
        mixer->silentBuffer.assign(2 * callbackFrames, 0.0f);
#else
        mixer->silentClock = std::thread(SilentClock);
#endif
    }
    return true;
}

void Close()
{
    if (!mixer) {
        return;
    }
    if (mixer->device) {
        CloseDevice(*mixer);
    }
#ifndef __EMSCRIPTEN__
    if (mixer->silentClock.joinable()) {
        mixer->stopping = true;
        mixer->silentClock.join();
    }
#endif
    for (Stream* s : mixer->streams) {
        delete s;
    }
    delete mixer;
    mixer = nullptr;
}

bool IsAudible() { return mixer && mixer->device != 0; }

Unit* GetFFTUnit() { return mixer ? &mixer->fftUnit : nullptr; }

void SetActive(Unit* unit, bool active)
{
    if (unit) {
        unit->active = active;
    }
}

Stream* StreamOpen(const char* data, unsigned mode, int offset, int length)
{
    if (!mixer || !(mode & modeMemory) || !data || offset < 0 || length <= 0) {
        return nullptr;
    }
    Stream* s = new Stream;
    if (!s->decoder.Open(data + offset, length)) {
        delete s;
        return nullptr;
    }
    mixer->streams.push_back(s);
    return s;
}

void StreamClose(Stream* stream)
{
    if (!mixer || !stream) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(mixer->mixing);
        for (int c = 0; c < mixer->channelCount; ++c) {
            if (mixer->channels[c].stream.load() == stream) {
                mixer->channels[c].stream.store(nullptr);
            }
        }
    }
    mixer->streams.erase(std::remove(mixer->streams.begin(), mixer->streams.end(), stream), mixer->streams.end());
    delete stream;
}

int StreamPlay(int channel, Stream* stream)
{
    if (!mixer || !stream) {
        return -1;
    }
    if (channel == -1) {
        for (int c = 0; c < mixer->channelCount && channel == -1; ++c) {
            if (!mixer->channels[c].stream.load()) {
                channel = c;
            }
        }
    }
    if (channel < 0 || channel >= mixer->channelCount) {
        return -1;
    }
    mixer->channels[channel].volume = 255;
    mixer->channels[channel].paused = false;
    stream->held = false;
    mixer->channels[channel].stream.store(stream, std::memory_order_release);
    return channel;
}

bool SetVolume(int channel, int volume)
{
    if (!mixer || channel < 0 || channel >= mixer->channelCount) {
        return false;
    }
    mixer->channels[channel].volume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
    return true;
}

int GetVolume(int channel)
{
    if (!mixer || channel < 0 || channel >= mixer->channelCount) {
        return 0;
    }
    return mixer->channels[channel].volume;
}

int StreamGetTimeMs(Stream* stream)
{
    if (!mixer || !stream) {
        return 0;
    }
    // The manual clock reports the time it was given, not one rounded through frames.
    if (mixer->manual) {
        return stream->manualMs;
    }
#ifdef __EMSCRIPTEN__
    CatchUpSilently();
#endif
    return int((stream->held ? stream->heldAt : HeardFrames(stream)) * 1000 / mixRate);
}

int StreamGetLengthMs(Stream* stream)
{
    return stream ? int(stream->decoder.Frames() * 1000 / mixRate) : 0;
}

const float* GetSpectrum()
{
    if (!mixer) {
        static const float silence[Spectrum::bands] = {};
        return silence;
    }
    Mixer& m = *mixer;
    if (m.manual) {
        // The same positions give the same spectrum: several readers in one frame
        // (the show's spectrum variables) cost one analysis.
        uint64_t key = 1469598103934665603ull;
        auto mix = [&key](uint64_t value) { key = (key ^ value) * 1099511628211ull; };
        for (int c = 0; c < m.channelCount; ++c) {
            if (Stream* s = m.channels[c].stream.load()) {
                mix(uint64_t(reinterpret_cast<uintptr_t>(s)));
                mix(uint64_t(uint32_t(s->manualMs)));
                mix(uint64_t(m.channels[c].volume.load()));
            }
        }
        if (m.analysedKey == key) {
            return m.spectra[m.front];
        }
        m.analysedKey = key;
        // Decode the 1024 frames before each playing stream's position and analyse them here.
        std::vector<float>& frames = m.scratch;
        frames.assign(2 * Spectrum::frames, 0.0f);
        std::fill(m.window, m.window + Spectrum::frames, 0.0f);
        for (int c = 0; c < m.channelCount; ++c) {
            Stream* s = m.channels[c].stream.load();
            if (!s) {
                continue;
            }
            int64_t start = (int64_t)s->manualMs * mixRate / 1000 - Spectrum::frames;
            int skip = start < 0 ? int(-start) : 0;
            s->decoder.Seek(start < 0 ? 0 : start);
            int got = s->decoder.Read(frames.data(), Spectrum::frames - skip);
            const float volume = m.channels[c].volume / 255.0f;
            for (int i = 0; i < got; ++i) {
                m.window[skip + i] += 0.5f * (frames[2 * i] + frames[2 * i + 1]) * volume;
            }
        }
        m.analyser.Compute(m.window, m.spectra[m.front]);
        return m.spectra[m.front];
    }
#ifdef __EMSCRIPTEN__
    CatchUpSilently();
#endif
    if (m.latest.load(std::memory_order_relaxed) & freshBit) {
        m.front = m.latest.exchange(m.front, std::memory_order_acq_rel) & 3;
    }
    return m.spectra[m.front];
}

void SetManualClock(bool manual) { manualRequested = manual; }

void StreamSetTime(Stream* stream, int milliseconds)
{
    if (!stream) {
        return;
    }
    stream->manualMs = milliseconds;
    if (mixer && !mixer->manual) {
        const int length = StreamGetLengthMs(stream);
        milliseconds = milliseconds < 0 ? 0 : milliseconds > length ? length : milliseconds;
        Restart(stream, int64_t(milliseconds) * mixRate / 1000);
    }
}

bool SetPaused(int channel, bool paused)
{
    if (!mixer || channel < 0 || channel >= mixer->channelCount) {
        return false;
    }
    Channel& c = mixer->channels[channel];
    if (c.paused.load() == paused) {
        return true;
    }
    Stream* s = c.stream.load();
    if (paused) {
        if (s && !mixer->manual) {
            s->heldAt = HeardFrames(s);
            s->held = true;
        }
        c.paused = true;
    } else {
        if (s && !mixer->manual) {
            // What the device still held at the pause was never heard: play on from what was.
            s->held = false;
            Restart(s, s->heldAt);
        }
        c.paused = false;
    }
    return true;
}

bool GetPaused(int channel)
{
    return mixer && channel >= 0 && channel < mixer->channelCount && mixer->channels[channel].paused.load();
}

} // namespace Sound
} // namespace Halvex
