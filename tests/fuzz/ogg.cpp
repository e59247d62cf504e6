// Ogg Vorbis: the asset stream decoded for a second, and the soundtrack
// played from memory under the manual clock, its spectrum taken at a few
// times as the show takes it.

#include "tests/fuzz/FuzzTarget.h"
#include "torvu/archive/MemoryFile.h"
#include "torvu/sound/Soundtrack.h"
#include "halvex/sound/Sound.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        Halvex::Sound::SetManualClock(true);
        return Halvex::Sound::Init(44100, 32, 2);
    }();
    (void)started;
    Fuzz::Environment environment;
    environment.files->files["a.ogg"] = Fuzz::Bytes(data, size);
    Fuzz::Refusable([&] {
        Halvex::Utils::Audio::Stream* stream = environment.proxy.LoadAudioStream("a.ogg", nullptr);
        const int channels = stream->GetChannels() > 0 ? stream->GetChannels() : 1;
        std::vector<float> frames(4096 * size_t(channels));
        // A second at most, whatever rate the stream claims.
        const int second = std::min(std::max(stream->GetFrequency(), 1), 192000);
        for (int read = 0; read < second;) {
            const int n = stream->Read(frames.data(), 4096);
            if (n <= 0) {
                break;
            }
            read += n;
        }
    });
    Fuzz::Refusable([&] {
        char* bytes = new char[size + 1];
        std::memcpy(bytes, data, size);
        Torvu::MemoryFile file(int(size), bytes);
        Torvu::Soundtrack soundtrack(&file);
        Halvex::Sound::SetActive(Halvex::Sound::GetFFTUnit(), true);
        soundtrack.Play();
        for (float time : {0.0f, 0.5f, 1.0f, 1000.0f}) {
            soundtrack.SetTime(time);
            soundtrack.GetSpectrum();
        }
    });
    return 0;
}
