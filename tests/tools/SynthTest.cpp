/*
 * Checks that score text is parsed, rendered and encoded as intended. Text goes through
 * Score::Parse to Synth::Render, which returns stereo samples as interleaved floats; the tests
 * measure those with Rms or pass them to the Ogg encoder. Small scores written in place cover
 * parsing and part placement, while the Soundtrack tests use the score in the music folder. Those
 * share one rendering, made at first use and only read afterwards, so they can run in any order.
 */
#include "tools/synth/OggWriter.h"
#include "tools/synth/Score.h"
#include "tools/synth/Sections.h"
#include "tools/synth/Synth.h"

#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

using Tools::Score;
using Tools::Synth;

namespace {

// A file that cannot be opened gives an empty string rather than an error.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string musicFolder = PARVO_MUSIC_FOLDER;

// The show's track, rendered once for all tests here.
const std::vector<float>& Track()
{
    // Rendered on the first call and kept until the program ends, so the reference and iterators
    // into it stay valid across tests.
    static const std::vector<float> track = Synth::Render(Score::Parse(ReadText(musicFolder + "/parvo.score")));
    return track;
}

// RMS of the mono mix between two times, optionally below about 120 Hz only.
float Rms(const std::vector<float>& track, float fromSeconds, float toSeconds, bool lowBand)
{
    // Positions count frames, not floats, and the end is exclusive. The window must not be empty,
    // as its length is the divisor, and must lie within the track.
    size_t from = size_t(fromSeconds * Synth::sampleRate), to = size_t(toSeconds * Synth::sampleRate);
    // The smoothing factor of a one-pole low-pass filter at 120 Hz.
    const float a = 1.0f - std::exp(-2.0f * 3.14159265f * 120.0f / Synth::sampleRate);
    float stage1 = 0, stage2 = 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        float mono = 0.5f * (track[2 * i] + track[2 * i + 1]);
        // Two such filters in a row fall off twice as steeply as one. Both run even when lowBand
        // is off, but then their result is not used.
        stage1 += a * (mono - stage1);
        stage2 += a * (stage1 - stage2);
        float v = lowBand ? stage2 : mono;
        // Summed in double, since a float total would lose small squares over a long window.
        sum += double(v) * v;
    }
    return float(std::sqrt(sum / double(to - from)));
}

std::string ParseError(const std::string& text)
{
    try {
        Score::Parse(text);
    } catch (const std::exception& e) {
        return e.what();
    }
    // A score that is wrongly accepted shows up as an ordinary mismatch in the comparison.
    return "(no error)";
}

} // namespace

TEST(Score, RejectsBadLinesWithTheirNumber)
{
    const std::string head = "tempo 120\nchords Am\n";
    struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"tempo fast\n", "score line 1: 'fast' is not a number"},
        {"tempo 1000\n", "score line 1: tempo must lie between 30 and 300"},
        {head + "drum k x...\n", "score line 3: a pattern has 16 steps, not 4"},
        {head + "bass b 1-.1------.......\n", "score line 3: a pattern has 16 steps, not 17"},
        {head + "bass b 1-.9------......\n", "score line 3: unexpected step '9'"},
        {head + "melody m A4 -\n", "score line 3: a melody has 16 steps a bar"},
        {head + "section a 0 x pad\n", "score line 3: 'x' is not a whole number"},
        {head + "section a 0 4 cowbell\n", "score line 3: unknown instrument 'cowbell'"},
        {head + "section a 0 4 kick:none\n", "section a: no drum pattern 'none'"},
        {head + "section a 0 4 lead:none\n", "section a: no melody 'none'"},
        {head + "volume 11\n", "score line 3: cannot read 'volume 11'"},
        {head + "section a 0 4 pad>5\n", "score line 3: 'pad>5': a part plays in 1 to 4 bars"},
        {head + "section a 0 4 pad<0\n", "score line 3: 'pad<0': a part plays in 1 to 4 bars"},
        {head + "section a 0 4 pad>x\n", "score line 3: 'x' is not a whole number"},
        {head, "the score has no sections"},
        {"tempo 120 # a comment\nsection a 0 1 pad\n", "the score has no chords"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseError(c.text), c.message) << c.text;
    }
}

TEST(Score, NotesWithSharpsAreNotComments)
{
    Score score = Score::Parse("chords Am # the only chord\nmelody m F#5 - - - - - - - - - - - - - - -\n"
                               "section a 0 1 lead:m\n");
    // Indexing creates an empty melody if the name is missing, so the size check must stop the
    // test before element 0 is read.
    ASSERT_EQ(score.melodies["m"].size(), 16u);
    EXPECT_EQ(score.melodies["m"][0], "F#5");
    // The words of the comment would count as further chords if '#' after a space did not end the
    // line.
    EXPECT_EQ(score.chords.size(), 1u);
}

// A fill plays in the last bars only, an accent in the first only: the
// bars around them stay as quiet as a section without them.
TEST(Score, PartsLimitedToFirstOrLastBarsPlayOnlyThere)
{
    const std::string head = "tempo 120\nchords Am\ndrum four x...x...x...x...\n";
    // Three bars of 2 s: `>1` leaves the kick only in the last, from 4 to 6 s, and `<1` only in
    // the first, from 0 to 2 s.
    const std::vector<float> last = Synth::Render(Score::Parse(head + "section a 0 3 kick:four>1\n"));
    const std::vector<float> first = Synth::Render(Score::Parse(head + "section a 0 3 kick:four<1\n"));
    // A bar is 2 s; the kick's tail has died away within a bar.
    EXPECT_LT(Rms(last, 0, 3.9f, false), 1e-6f);
    EXPECT_GT(Rms(last, 4, 6, false), 0.01f);
    EXPECT_GT(Rms(first, 0, 2, false), 0.01f);
    EXPECT_LT(Rms(first, 3.5f, 6, false), 1e-4f * Rms(first, 0, 2, false));
    const Score parsed = Score::Parse(head + "section a 0 3 kick:four@0.5>2\n");
    EXPECT_EQ(parsed.sections[0].parts[0].lastBars, 2);
    EXPECT_EQ(parsed.sections[0].parts[0].level, 0.5f);
}

TEST(Soundtrack, IsTheLengthOfItsBarsAndNeverClips)
{
    const std::vector<float>& track = Track();
    // 150 seconds of two channels, so two floats a frame.
    ASSERT_EQ(track.size(), size_t(150 * Synth::sampleRate * 2));
    float peak = 0;
    for (float v : track) {
        peak = std::fmax(peak, std::fabs(v));
    }
    // 0.891 is 1 dB below full scale. Checking for nearness also catches a track that is too
    // quiet.
    EXPECT_NEAR(peak, 0.891f, 0.001f);
}

TEST(Soundtrack, RendersTheSameSamplesEveryTime)
{
    // Renders anew instead of calling Track(), which would compare the shared samples with
    // themselves.
    std::vector<float> again = Synth::Render(Score::Parse(ReadText(musicFolder + "/parvo.score")));
    ASSERT_EQ(again.size(), Track().size());
    // Compares bits, so even a rounding difference fails. The sizes must be equal first, or this
    // could read past the end.
    EXPECT_EQ(std::memcmp(again.data(), Track().data(), again.size() * sizeof(float)), 0);
}

TEST(Soundtrack, SectionsHaveTheEnergyTheScoreMeans)
{
    const std::vector<float>& track = Track();
    const float breakdownLow = Rms(track, 60, 75, true);
    const float dropLow = Rms(track, 75, 105, true);
    // The low band must be more than four times as strong, about 12 dB, which the kick and bass
    // have to bring.
    EXPECT_GT(dropLow, 4 * breakdownLow);
    EXPECT_GT(Rms(track, 30, 60, true), 4 * breakdownLow);
    EXPECT_GT(Rms(track, 75, 105, false), 2 * Rms(track, 0, 15, false));
    EXPECT_GT(Rms(track, 15, 30, false), Rms(track, 0, 15, false));
    // The outro fades to silence.
    EXPECT_LT(Rms(track, 149, 150, false), 0.1f * Rms(track, 135, 136, false));
}

TEST(Soundtrack, SectionFileMatchesTheScore)
{
    Score score = Score::Parse(ReadText(musicFolder + "/parvo.score"));
    // The whole text must match, so an edit to the score that changes its sections needs a new
    // sections.txt.
    EXPECT_EQ(Tools::DescribeSections(score), ReadText(musicFolder + "/sections.txt"));
}

TEST(Soundtrack, EncodesToTheSameOggBytesThatDecodeToItsLength)
{
    // Three seconds from 75 s on. The factor 2 turns frames into floats and keeps the cut on a
    // left sample.
    std::vector<float> excerpt(Track().begin() + 75 * 2 * Synth::sampleRate,
                               Track().begin() + 78 * 2 * Synth::sampleRate);
    std::vector<unsigned char> a = Tools::EncodeOggVorbis(excerpt, 2, Synth::sampleRate, 0.5f);
    std::vector<unsigned char> b = Tools::EncodeOggVorbis(excerpt, 2, Synth::sampleRate, 0.5f);
    // Equal bytes rule out anything that varies between runs, such as a random stream serial
    // number.
    EXPECT_EQ(a, b);

    // The stream reads from the vector's own memory, so `a` must stay unchanged until ov_clear.
    std::FILE* file = fmemopen(a.data(), a.size(), "rb");
    ASSERT_NE(file, nullptr);
    OggVorbis_File vorbis;
    ASSERT_EQ(ov_open_callbacks(file, &vorbis, nullptr, 0, OV_CALLBACKS_DEFAULT), 0);
    // The total counts frames for each channel, so it is not doubled for stereo.
    EXPECT_EQ(ov_pcm_total(&vorbis, -1), 3 * Synth::sampleRate);
    EXPECT_EQ(ov_info(&vorbis, -1)->channels, 2);
    // Also closes `file`, because the default callbacks hand it over to vorbisfile; a separate
    // fclose would close it twice.
    ov_clear(&vorbis);
}
