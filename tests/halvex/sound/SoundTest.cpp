/*
 * Tones are synthesised, encoded as Ogg Vorbis in memory and opened as streams, and then position,
 * spectrum and output are compared with what the tones should give. Time comes from a manual clock
 * that moves only when set, from a silent clock that follows the wall clock, or from SDL's disk
 * driver, which writes the output to a file. The library's state belongs to the whole process. The
 * driver variable and the clock mode are therefore set before the library starts, and it is closed
 * before the next start.
 */
#include "torvu/archive/MemoryFile.h"
#include "torvu/sound/SoundSystem.h"
#include "torvu/sound/Soundtrack.h"
#include "halvex/sound/Sound.h"
#include "halvex/utils/Exception.h"
#include "tests/TestFiles.h"
#include "tools/synth/OggWriter.h"

#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace Sound = Halvex::Sound;

namespace {

// The rate that Start() gives to Init(), so streams made with it need no conversion.
const int rate = 44100;

// Stereo Ogg Vorbis of the sum of the given sines, made with libvorbisenc.
std::vector<char> MakeOgg(float seconds, std::initializer_list<float> frequencies, float amplitude = 0.5f,
                          int sampleRate = rate)
{
    // Frames are counted per channel: 0.5 s at 44100 Hz is 22050 frames, or 44100 interleaved
    // floats.
    const size_t frames = size_t(seconds * sampleRate);
    std::vector<float> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        float v = 0;
        // The amplitude applies to each sine, so the sum of two at 0.3 can reach 0.6. An empty
        // list leaves silence.
        for (float f : frequencies) {
            v += amplitude * std::sin(2 * 3.14159265f * f * i / sampleRate);
        }
        samples[2 * i] = samples[2 * i + 1] = v;
    }
    std::vector<unsigned char> ogg = Tools::EncodeOggVorbis(samples, 2, sampleRate, 0.6f);
    return std::vector<char>(ogg.begin(), ogg.end());
}

// Runs the library with a given SDL audio driver; "none" makes every device fail.
class SoundTest : public ::testing::Test {
protected:
    void Start(const char* driver, bool manual = false)
    {
        // SDL reads the variable when the audio subsystem starts, so it has to be set before
        // Init().
        setenv("SDL_AUDIODRIVER", driver, 1);
        Sound::SetManualClock(manual);
        ASSERT_TRUE(Sound::Init(44100, 32, 2));
        Sound::SetActive(Sound::GetFFTUnit(), true);
    }
    // Runs after a failed assertion too. The clock mode and the variables outlive the library, so
    // they are put back here or the next test would inherit them.
    void TearDown() override
    {
        // One test has already closed the library by the time it gets here, so closing twice must
        // be allowed.
        Sound::Close();
        Sound::SetManualClock(false);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    Sound::Stream* Open(const std::vector<char>& bytes)
    {
        return Sound::StreamOpen(bytes.data(), Sound::modeMemory, 0, (int)bytes.size());
    }

    // The index of the largest value; on a tie the lowest band wins.
    static int StrongestBand(const float* bands)
    {
        return int(std::max_element(bands, bands + Sound::spectrumBands) - bands);
    }
};

// The steady clock cannot be set back, so the differences never go negative. The result is cut to
// whole milliseconds.
int64_t MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST_F(SoundTest, OpensOnlyOggVorbisFromMemory)
{
    Start("none", true);
    const std::vector<char> ogg = MakeOgg(0.5f, {440});
    const std::vector<char> text(100, 'x');
    EXPECT_NE(Open(ogg), nullptr);
    EXPECT_EQ(Open(text), nullptr);
    EXPECT_EQ(Sound::StreamOpen(ogg.data(), 0, 0, (int)ogg.size()), nullptr);  // not a memory block
    EXPECT_EQ(Sound::StreamOpen(ogg.data(), Sound::modeMemory, 0, 0), nullptr);
    // The data begins like a proper file but is cut to a third; it must be refused, not opened as
    // a shorter stream.
    EXPECT_EQ(Sound::StreamOpen(ogg.data(), Sound::modeMemory, 0, (int)ogg.size() / 3), nullptr);
}

TEST_F(SoundTest, LengthInMilliseconds)
{
    Start("none", true);
    const std::vector<char> a = MakeOgg(2.0f, {440});
    // 1.5 s at 48000 Hz is 72000 frames. Dividing those by 44100 would give 1632 ms, so the length
    // has to respect the stream's own rate.
    const std::vector<char> b = MakeOgg(1.5f, {440}, 0.5f, 48000);  // converted to 44100 Hz
    EXPECT_EQ(Sound::StreamGetLengthMs(Open(a)), 2000);
    EXPECT_EQ(Sound::StreamGetLengthMs(Open(b)), 1500);
}

TEST_F(SoundTest, ManualClockSpectrumComesFromTheSamplesAtThePosition)
{
    Start("none", true);
    struct {
        std::vector<char> ogg;
        // A band is about 43 Hz wide: 1000 / 43 gives 23, 441 / 43 gives 10 and 3014 / 43 gives
        // 70. The 48000 Hz tone must land in 23 as well; played without conversion it would sound
        // at about 919 Hz, in band 21.
        std::vector<int> peaks;  // bands that must stand out; none: silence
    } cases[] = {
        {MakeOgg(2.0f, {1000}), {23}},
        {MakeOgg(2.0f, {}), {}},
        {MakeOgg(2.0f, {441, 3014}, 0.3f), {10, 70}},
        {MakeOgg(2.0f, {1000}, 0.5f, 48000), {23}},
    };
    for (auto& c : cases) {
        Sound::Stream* s = Open(c.ogg);
        ASSERT_NE(s, nullptr);
        // With -1 the caller names no channel; the one actually used is returned.
        int channel = Sound::StreamPlay(-1, s);
        Sound::StreamSetTime(s, 1234);
        EXPECT_EQ(Sound::StreamGetTimeMs(s), 1234);
        const float* bands = Sound::GetSpectrum();
        if (c.peaks.empty()) {
            EXPECT_LT(*std::max_element(bands, bands + Sound::spectrumBands), 0.001f);
        }
        for (int peak : c.peaks) {
            for (int other = 0; other < Sound::spectrumBands; ++other) {
                bool nearAPeak = false;
                for (int p : c.peaks) {
                    // A tone rarely falls on the middle of a band and spreads into its neighbours,
                    // so two bands on either side of a peak are exempt from the limit.
                    nearAPeak = nearAPeak || std::abs(other - p) <= 2;
                }
                if (!nearAPeak) {
                    // The remaining bands must stay below a tenth of each peak, which also keeps
                    // the two peaks of a mixed tone comparable.
                    EXPECT_LT(bands[other], bands[peak] * 0.1f) << "band " << other << " against " << peak;
                }
            }
        }
        if (c.peaks.size() == 1) {
            EXPECT_EQ(StrongestBand(bands), c.peaks[0]);
            // The spectrum is scaled so that a sine's band shows about its amplitude, 0.5 in the
            // single-tone cases.
            EXPECT_NEAR(bands[c.peaks[0]], 0.5f, 0.1f);
        }
        // Before the start, the window holds silence.
        Sound::StreamSetTime(s, 0);
        EXPECT_LT(*std::max_element(Sound::GetSpectrum(), Sound::GetSpectrum() + Sound::spectrumBands), 0.001f);
        Sound::StreamClose(s);
        // The channel still reports full volume, 255, after its stream was closed.
        EXPECT_EQ(Sound::GetVolume(channel), 255);
    }
}

TEST_F(SoundTest, SilentClockFollowsTheWallClockToTheEnd)
{
    Start("none");
    EXPECT_FALSE(Sound::IsAudible());
    const std::vector<char> ogg = MakeOgg(1.0f, {1000});
    Sound::Stream* s = Open(ogg);
    const auto start = std::chrono::steady_clock::now();
    Sound::StreamPlay(-1, s);
    int last = 0;
    while (MillisecondsSince(start) < 400) {
        int now = Sound::StreamGetTimeMs(s);
        // Equal readings are allowed, because the position may stand still between chunks; only a
        // step back is an error.
        ASSERT_GE(now, last);
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // The wall time is read before the position, so the position may lead by the moment between
    // the two calls; the 5 ms below leave room for that.
    const int64_t wall = MillisecondsSince(start);
    const int position = Sound::StreamGetTimeMs(s);
    // Never ahead of the wall clock; behind it by at most a few mixing chunks,
    // with room for a busy machine.
    EXPECT_GE(position, wall - 300);
    EXPECT_LE(position, wall + 5);
    // The silent clock analyses what it "plays".
    EXPECT_EQ(StrongestBand(Sound::GetSpectrum()), 23);

    // The 3000 ms limit turns a clock that stops into a failed check instead of an endless loop.
    while (Sound::StreamGetTimeMs(s) < 1000 && MillisecondsSince(start) < 3000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // At the end the position stays at the stream's length and does not run on.
    EXPECT_EQ(Sound::StreamGetTimeMs(s), 1000);
    EXPECT_GE(MillisecondsSince(start), 1000);
}

// SDL's disk driver writes what the device is given to a file, so the test
// can hear: the played samples are the decoded ones, and mute is silence.
TEST_F(SoundTest, WhatPlaysIsWhatWasDecoded)
{
    TestFiles::TempDir dir;
    // The library is started afresh for each round, with a file of its own.
    for (bool mute : {false, true}) {
        const std::string file = dir.File(mute ? "muted.raw" : "played.raw");
        // Set before Start(), because the disk driver takes the file name when the device is
        // opened.
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        Start("disk");
        ASSERT_TRUE(Sound::IsAudible());
        const std::vector<char> ogg = MakeOgg(0.3f, {700, 1500}, 0.3f);
        Sound::Stream* s = Open(ogg);
        const int channel = Sound::StreamPlay(-1, s);
        if (mute) {
            Sound::SetVolume(channel, 0);
        }
        const auto start = std::chrono::steady_clock::now();
        while (Sound::StreamGetTimeMs(s) < Sound::StreamGetLengthMs(s) && MillisecondsSince(start) < 5000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Closing ends the output, so the file is complete before it is read.
        Sound::Close();

        const TestFiles::Bytes raw = TestFiles::Read(file);
        // The file holds raw 32-bit floats, with left and right interleaved as in MakeOgg().
        std::vector<float> played(raw.size() / sizeof(float));
        std::memcpy(played.data(), raw.data(), played.size() * sizeof(float));
        auto first = std::find_if(played.begin(), played.end(), [](float v) { return v != 0.0f; });
        if (mute) {
            EXPECT_EQ(first, played.end()) << "a muted stream made sound";
            continue;
        }
        ASSERT_NE(first, played.end());
        // Decode the same bytes independently.
        std::FILE* memory = fmemopen(const_cast<char*>(ogg.data()), ogg.size(), "rb");
        OggVorbis_File vorbis;
        // After a successful open, vorbisfile owns the FILE, and ov_clear() closes it through the
        // default callbacks; a separate fclose() would close it twice.
        ASSERT_EQ(ov_open_callbacks(memory, &vorbis, nullptr, 0, OV_CALLBACKS_DEFAULT), 0);
        std::vector<float> decoded;
        for (;;) {
            float** pcm;
            int bitstream;
            // The result counts frames per channel; 0 is the end and a negative number an error,
            // and both stop the loop.
            long n = ov_read_float(&vorbis, &pcm, 1024, &bitstream);
            if (n <= 0) {
                break;
            }
            for (long i = 0; i < n; ++i) {
                // Vorbis returns one array per channel; they are interleaved here to match the
                // layout of the played samples.
                decoded.push_back(pcm[0][i]);
                decoded.push_back(pcm[1][i]);
            }
        }
        ov_clear(&vorbis);
        // The output starts with the device's silence; align on the first sound.
        auto firstDecoded = std::find_if(decoded.begin(), decoded.end(), [](float v) { return v != 0.0f; });
        const size_t offset = first - played.begin();
        const size_t count = decoded.end() - firstDecoded;
        // Without this check, std::equal could read past the end of the played samples.
        ASSERT_GE(played.size() - offset, count);
        // The comparison is exact: at full volume and an equal rate, mixing must not change a
        // single sample.
        EXPECT_TRUE(std::equal(firstDecoded, decoded.end(), played.begin() + offset));
    }
}

TEST(Soundtrack, ReadsTheWholeFileAndMapsVolume)
{
    setenv("SDL_AUDIODRIVER", "none", 1);
    // This test does not use the fixture, so it sets the clock and driver itself, before the sound
    // system is made, and puts them back at the end.
    Sound::SetManualClock(true);
    {
        Torvu::SoundSystem system;
        system.EnableSpectrum();
        const std::vector<char> ogg = MakeOgg(2.0f, {1000});
        // The file gets its own heap copy, which the test never deletes.
        char* copy = new char[ogg.size()];
        std::memcpy(copy, ogg.data(), ogg.size());
        Torvu::MemoryFile file((int)ogg.size(), copy);
        Torvu::Soundtrack track(&file);
        // The constructor leaves the file at its end, so the whole stream was read.
        EXPECT_EQ(file.Tell(), (int)ogg.size());
        EXPECT_FLOAT_EQ(track.GetLength(), 2.0f);
        track.Play();
        EXPECT_EQ(Sound::GetVolume(0), 255);
        track.SetVolume(0.5f);
        // 0.5 * 255 is 127.5, and the fraction is cut off.
        EXPECT_EQ(Sound::GetVolume(0), 127);
        track.SetVolume(0);
        EXPECT_EQ(Sound::GetVolume(0), 0);
        // The time lies far beyond the 2-second track, yet on the manual clock it comes back
        // unchanged.
        track.SetTime(12.345f);
        EXPECT_EQ(track.GetTime(), 12.345f);
    }
    Sound::Close();
    Sound::SetManualClock(false);
    unsetenv("SDL_AUDIODRIVER");
}

TEST(Soundtrack, RefusesEmptyAndForeignBytes)
{
    setenv("SDL_AUDIODRIVER", "none", 1);
    Torvu::SoundSystem system;
    const char* texts[] = {"", "OggS but not really a vorbis stream at all"};
    for (const char* text : texts) {
        int size = (int)std::strlen(text);
        // The extra byte keeps the allocation from being empty for the empty text; it is not a
        // terminator, as only size bytes are copied.
        char* bytes = new char[size + 1];
        std::memcpy(bytes, text, size);
        Torvu::MemoryFile file(size, bytes);
        try {
            Torvu::Soundtrack track(&file);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const Halvex::Exception& e) {
            EXPECT_STREQ(e.GetMessage(), "Couldn't load soundtrack");
        }
    }
    // The first sound system is still in scope here, so the library is closed by hand; otherwise
    // the next one below could not start.
    Sound::Close();
    unsetenv("SDL_AUDIODRIVER");
    // A second library while one runs cannot start; once the first is gone, one can.
    {
        Torvu::SoundSystem first;
        try {
            Torvu::SoundSystem second;
            ADD_FAILURE() << "two sound systems";
        } catch (const Halvex::Exception& e) {
            EXPECT_STREQ(e.GetMessage(), "Error initializing SoundSystem!");
        }
    }
    // Succeeds only because the block above has ended and its sound system has shut the library
    // down.
    EXPECT_NO_THROW(Torvu::SoundSystem again);
}

// Seeking and pausing on the silent clock (the same mixing as a device):
// the position jumps and then runs on with the wall clock, the spectrum
// follows to what plays there, and a pause holds the clock until resumed.
TEST_F(SoundTest, SeekAndPauseMoveAndHoldThePosition)
{
    Start("none");
    // Two seconds of 1000 Hz, then two of 3014 Hz (bands 23 and 70).
    std::vector<float> samples(size_t(4 * rate) * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        // The tone changes at frame 88200, which is position 2000 ms.
        const float f = i < size_t(2 * rate) ? 1000.0f : 3014.0f;
        samples[2 * i] = samples[2 * i + 1] = 0.5f * std::sin(2 * 3.14159265f * f * i / rate);
    }
    const std::vector<unsigned char> encoded = Tools::EncodeOggVorbis(samples, 2, rate, 0.6f);
    const std::vector<char> ogg(encoded.begin(), encoded.end());
    Sound::Stream* s = Open(ogg);
    const int channel = Sound::StreamPlay(-1, s);
    ASSERT_GE(channel, 0);
    // Gives the silent clock time to mix enough of the first tone for a clear spectrum.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(StrongestBand(Sound::GetSpectrum()), 23);

    // Forward into the second tone: the position reads the target at once.
    Sound::StreamSetTime(s, 3000);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Sound::StreamGetTimeMs(s), 3000);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int position = Sound::StreamGetTimeMs(s);
    // The position may lag by up to 300 ms because it advances in chunks and the machine may be
    // busy, but it may lead by no more than 5 ms.
    EXPECT_GE(position, 3000 + MillisecondsSince(start) - 300);
    EXPECT_LE(position, 3000 + MillisecondsSince(start) + 5);
    EXPECT_EQ(StrongestBand(Sound::GetSpectrum()), 70);

    // Paused, the clock holds and nothing is heard; resumed, it plays on from there.
    ASSERT_TRUE(Sound::SetPaused(channel, true));
    EXPECT_TRUE(Sound::GetPaused(channel));
    const int held = Sound::StreamGetTimeMs(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // An exact match: a paused clock must not gain even one chunk in 200 ms.
    EXPECT_EQ(Sound::StreamGetTimeMs(s), held);
    // Seeking while paused moves the held position: back into the first tone.
    Sound::StreamSetTime(s, 500);
    EXPECT_EQ(Sound::StreamGetTimeMs(s), 500);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Sound::StreamGetTimeMs(s), 500);
    ASSERT_TRUE(Sound::SetPaused(channel, false));
    // Measuring starts anew at the resume, so the time spent paused does not count towards the
    // expected position.
    start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    position = Sound::StreamGetTimeMs(s);
    EXPECT_GE(position, 500 + MillisecondsSince(start) - 300);
    EXPECT_LE(position, 500 + MillisecondsSince(start) + 5);
    EXPECT_EQ(StrongestBand(Sound::GetSpectrum()), 23);

    // Out of range: limited to the stream; and no such channel.
    Sound::StreamSetTime(s, -20);
    EXPECT_EQ(Sound::StreamGetTimeMs(s), 0);
    Sound::StreamSetTime(s, 99999);
    // The stream is 2 s + 2 s long, so a position of 99999 is cut to 4000, just as -20 became 0.
    EXPECT_EQ(Sound::StreamGetTimeMs(s), 4000);
    EXPECT_FALSE(Sound::SetPaused(-1, true));
    // Start() asks for 32 channels, numbered 0 to 31, which makes 32 the first number out of
    // range.
    EXPECT_FALSE(Sound::SetPaused(32, true));
    EXPECT_FALSE(Sound::GetPaused(32));
}
