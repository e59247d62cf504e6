#pragma once

// The sound library the show plays its soundtrack with: one process-wide
// mixer, streams of Ogg Vorbis decoded from memory as they play, per-channel
// volume, the play position and an FFT spectrum. Everything is called from
// one thread; the mixing runs on the audio device's thread (or, without an
// audio device, on a silent clock thread at the same pace).
//
// Spectrum: 512 bands, band i centred on i * 44100 / 1024 Hz, computed over
// the last 1024 frames heard (mixed to mono, Hann window). A band's value is
// its magnitude scaled so that a full-scale sine gives 1.0 in its band,
// limited to 0..1.

namespace Halvex {
namespace Sound {

struct Stream;
struct Unit;

const int mixRate = 44100;
const int spectrumBands = 512;
const unsigned modeMemory = 0x8000;  // the data argument of StreamOpen is a memory block

// Starts the mixer. Returns false when it cannot run at all; a missing audio
// device is not such a case: the mixer then keeps a silent real-time clock.
bool Init(int rate, int maxChannels, unsigned flags);
// Stops the mixer and frees every stream.
void Close();
// True when sound really reaches an audio device.
bool IsAudible();

Unit* GetFFTUnit();
void SetActive(Unit* unit, bool active);

// A stream over data[offset, offset + length), which must stay alive as long as
// the stream. Null when the mode lacks modeMemory or the data is not Ogg Vorbis.
Stream* StreamOpen(const char* data, unsigned mode, int offset, int length);
// Stops the stream wherever it plays and frees it.
void StreamClose(Stream* stream);
// Plays the stream on channel (-1: any free one); the channel, or -1.
int StreamPlay(int channel, Stream* stream);
// volume 0..255; false for a channel that does not exist.
bool SetVolume(int channel, int volume);
int GetVolume(int channel);
// The position the listener hears now, in milliseconds.
int StreamGetTimeMs(Stream* stream);
int StreamGetLengthMs(Stream* stream);
// The current spectrum; valid until the next call.
const float* GetSpectrum();

// Offline rendering: with the manual clock on (set it before playing), no
// device plays; the caller sets each stream's position, and the spectrum is
// computed from the decoded samples at that position.
void SetManualClock(bool manual);
// Moves the stream to a position: under the manual clock the position to
// report and take the spectrum at; otherwise playing goes on from there
// (limited to 0..its length), and the position and spectrum follow at once.
void StreamSetTime(Stream* stream, int milliseconds);

// Pauses or resumes a channel: paused, it hands nothing to the device and its
// stream's position holds; resumed, it plays on from the held position.
// False for a channel that does not exist.
bool SetPaused(int channel, bool paused);
bool GetPaused(int channel);

} // namespace Sound
} // namespace Halvex
