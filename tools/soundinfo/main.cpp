// soundinfo: what the show's sound library makes of a music file.
//
//   soundinfo FILE.ogg [--at SECONDS]... [--play SECONDS]
//
// Prints the length in milliseconds; for each --at time, the spectrum there
// (computed from the decoded samples, as an offline render sees it) as its
// strongest band and the mean of bands 0-7; with --play, plays the file
// through the real output and prints the position a few times a second.

#include "halvex/sound/Sound.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace Sound = Halvex::Sound;

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: soundinfo FILE.ogg [--at SECONDS]... [--play SECONDS]\n");
    return 2;
}

bool ParseSeconds(const char* text, double* seconds)
{
    char* end = nullptr;
    *seconds = std::strtod(text, &end);
    // Infinity and NaN are no time in a stream (converting them to an integer is undefined).
    return end != text && *end == 0 && std::isfinite(*seconds) && *seconds >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return Usage();
    }
    std::vector<double> times;
    double playSeconds = -1;
    for (int i = 2; i < argc; ++i) {
        double seconds = 0;
        if (!std::strcmp(argv[i], "--at") && i + 1 < argc && ParseSeconds(argv[i + 1], &seconds)) {
            times.push_back(seconds);
            ++i;
        } else if (!std::strcmp(argv[i], "--play") && i + 1 < argc && ParseSeconds(argv[i + 1], &seconds)) {
            playSeconds = seconds;
            ++i;
        } else {
            return Usage();
        }
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "soundinfo: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // The offline analysis runs on the manual clock; playing needs the real one.
    Sound::SetManualClock(playSeconds < 0);
    if (!Sound::Init(Sound::mixRate, 32, 2)) {
        std::fprintf(stderr, "soundinfo: the sound library does not start\n");
        return 1;
    }
    Sound::SetActive(Sound::GetFFTUnit(), true);
    Sound::Stream* stream = Sound::StreamOpen(bytes.data(), Sound::modeMemory, 0, (int)bytes.size());
    if (!stream) {
        std::fprintf(stderr, "soundinfo: %s is not an Ogg Vorbis file\n", argv[1]);
        Sound::Close();
        return 1;
    }
    std::printf("length %d ms\n", Sound::StreamGetLengthMs(stream));
    Sound::StreamPlay(-1, stream);

    if (playSeconds < 0) {
        for (double t : times) {
            Sound::StreamSetTime(stream, int(t * 1000 + 0.5));
            const float* bands = Sound::GetSpectrum();
            int strongest = 0;
            float low = 0;
            for (int b = 0; b < Sound::spectrumBands; ++b) {
                if (bands[b] > bands[strongest]) {
                    strongest = b;
                }
            }
            for (int b = 0; b < 8; ++b) {
                low += bands[b] / 8;
            }
            std::printf("at %.3f s: strongest band %d (%.2f Hz) value %.4f, bands 0-7 mean %.4f\n", t, strongest,
                        strongest * 44100.0 / 1024, bands[strongest], low);
        }
    } else {
        std::printf("playing on %s\n", Sound::IsAudible() ? "the audio device" : "a silent clock (no audio device)");
        const auto start = std::chrono::steady_clock::now();
        const int length = Sound::StreamGetLengthMs(stream);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const int position = Sound::StreamGetTimeMs(stream);
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("position %d ms (wall clock %.0f ms)\n", position, wall * 1000);
            std::fflush(stdout);
            if (wall >= playSeconds || position >= length) {
                break;
            }
        }
    }
    Sound::Close();
    return 0;
}
