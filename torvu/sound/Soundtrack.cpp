/*
 * Plays music from a copy of the file held in memory, over which the stream is opened. Play stores
 * the channel that volume and pause act on, so it comes before them; the time calls go to the
 * stream itself.
 */
#include "Soundtrack.h"

#include "halvex/sound/Sound.h"
#include "halvex/utils/Exception.h"

#include <new>

namespace Torvu {

Soundtrack::Soundtrack(Halvex::Utils::InputStream* file) : data(nullptr), size(file->GetSize()), stream(nullptr), channel(-1)
{
    data = new char[size > 0 ? size : 1];
    file->Read(data, 1, size);
    stream = Halvex::Sound::StreamOpen(data, Halvex::Sound::modeMemory, 0, size);
    if (!stream) {
        // A constructor that throws runs no destructor, so the buffer goes here.
        delete[] data;
        throw Halvex::Exception("Couldn't load soundtrack");
    }
}

// The show never destroys its soundtrack; tools and tests do, and the stream
// must stop before the bytes it reads go.
Soundtrack::~Soundtrack()
{
    Halvex::Sound::StreamClose(stream);
    delete[] data;
}

void Soundtrack::Play()
{
    channel = Halvex::Sound::StreamPlay(-1, stream);
}

void Soundtrack::SetVolume(float volume)
{
    // Truncates: 0.5 gives 127.
    Halvex::Sound::SetVolume(channel, int(volume * 255));
}

float Soundtrack::GetTime()
{
    return Halvex::Sound::StreamGetTimeMs(stream) * 0.001f;
}

float Soundtrack::GetLength()
{
    return Halvex::Sound::StreamGetLengthMs(stream) * 0.001f;
}

const float* Soundtrack::GetSpectrum()
{
    return Halvex::Sound::GetSpectrum();
}

void Soundtrack::SetTime(float seconds)
{
    // Adding 0.5 rounds to the nearest millisecond: 1.2346 seconds becomes 1235.
    Halvex::Sound::StreamSetTime(stream, int(seconds * 1000.0f + 0.5f));
}

void Soundtrack::SetPaused(bool paused) { Halvex::Sound::SetPaused(channel, paused); }

} // namespace Torvu
