// torvu/sound/: the sound system and the soundtrack the show's clock follows.
// Includes no other engine folder.
#pragma once

#include "halvex/utils/InputStream.h"

namespace Halvex {
namespace Sound {
struct Stream;
}
} // namespace Halvex

namespace Torvu {

// The show's music and its clock: the whole Ogg file held in memory and
// streamed from there. Made during loading; the application deletes it when it goes.
class Soundtrack {
public:
    // Reads the whole stream (which it does not release). Throws Exception
    // "Couldn't load soundtrack" when the bytes are not playable.
    explicit Soundtrack(Halvex::Utils::InputStream* file);
    ~Soundtrack();
    Soundtrack(const Soundtrack&) = delete;
    Soundtrack& operator=(const Soundtrack&) = delete;

    void Play();
    // 0..1; 0 mutes.
    void SetVolume(float volume);
    // What the listener hears now, in seconds.
    float GetTime();
    float GetLength();
    // 512 bands, valid until the next call.
    const float* GetSpectrum();

    // Offline rendering (with the library's manual clock): the position to report and analyse;
    // while playing, a jump to that position.
    void SetTime(float seconds);
    // Holds the music and its position, or plays on from there.
    void SetPaused(bool paused);

    const char* GetData() const { return data; }
    int GetSize() const { return size; }

private:
    char* data;
    int size;
    Halvex::Sound::Stream* stream;
    int channel;
};

} // namespace Torvu
