/*
 * Feeds synthetic sample blocks to Spectrum::Compute and checks the band values it writes, first
 * for sines of known strength and then for a signal far too loud. The caller owns both buffers:
 * Spectrum::frames samples in, Spectrum::bands floats out.
 */
#include "halvex/sound/Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using Halvex::Sound::Spectrum;

TEST(Spectrum, AFullScaleSineGivesOneInItsBand)
{
    Spectrum spectrum;
    struct {
        int band;
        float amplitude;
    } cases[] = {{8, 1.0f}, {23, 0.5f}, {200, 0.25f}, {511, 1.0f}};
    for (auto c : cases) {
        float samples[Spectrum::frames];
        for (int i = 0; i < Spectrum::frames; ++i) {
            // The phase runs through c.band whole periods over the block, so the sine falls
            // exactly on one band: 8 periods for band 8.
            samples[i] = c.amplitude * std::sin(2 * 3.14159265f * c.band * i / Spectrum::frames);
        }
        float bands[Spectrum::bands];
        spectrum.Compute(samples, bands);
        EXPECT_EQ(std::max_element(bands, bands + Spectrum::bands) - bands, c.band);
        EXPECT_NEAR(bands[c.band], c.amplitude, 0.01f) << c.band;
        // The window keeps the energy near its band.
        if (c.band > 4 && c.band < 500) {
            EXPECT_LT(bands[c.band + 4], 0.001f);
        }
    }
}

TEST(Spectrum, BandsStayWithinZeroAndOne)
{
    Spectrum spectrum;
    float samples[Spectrum::frames];
    for (int i = 0; i < Spectrum::frames; ++i) {
        samples[i] = (i % 2 ? 4.0f : -4.0f);  // far beyond full scale
    }
    float bands[Spectrum::bands];
    spectrum.Compute(samples, bands);
    for (float b : bands) {
        EXPECT_GE(b, 0.0f);
        EXPECT_LE(b, 1.0f);
    }
}
