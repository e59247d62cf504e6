// The mixer on Windows: its output goes through waveOut (under Wine, to a
// null sound device), and positions follow what the device has played.

#include "halvex/sound/Sound.h"
#include "tools/synth/OggWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace Sound = Halvex::Sound;

namespace {

std::vector<char> MakeOgg(float seconds)
{
    const int rate = Sound::mixRate;
    std::vector<float> samples(size_t(seconds * rate) * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        samples[2 * i] = samples[2 * i + 1] = 0.5f * std::sin(2 * 3.14159265f * 440.0f * i / rate);
    }
    const std::vector<unsigned char> ogg = Tools::EncodeOggVorbis(samples, 2, rate, 0.6f);
    return std::vector<char>(ogg.begin(), ogg.end());
}

} // namespace

TEST(WaveOut, AStreamPlaysThroughTheDeviceToItsEnd)
{
    const std::vector<char> ogg = MakeOgg(1.0f);
    ASSERT_TRUE(Sound::Init(Sound::mixRate, 4, 0));
    EXPECT_TRUE(Sound::IsAudible());
    Sound::Stream* stream = Sound::StreamOpen(ogg.data(), Sound::modeMemory, 0, int(ogg.size()));
    ASSERT_NE(stream, nullptr);
    const int length = Sound::StreamGetLengthMs(stream);
    EXPECT_NEAR(length, 1000, 2);
    ASSERT_GE(Sound::StreamPlay(-1, stream), 0);

    // The position only moves forward, and reaches the end.
    const auto start = std::chrono::steady_clock::now();
    int last = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        const int now = Sound::StreamGetTimeMs(stream);
        ASSERT_GE(now, last);
        last = now;
        if (now >= length) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(last, length);
    // Played in real time, even where the device has no clock of its own
    // (the queue of a few buffers may run ahead).
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(length - 200));
    Sound::Close();
}
