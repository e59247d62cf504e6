// The synthesizer, in sections:
//   helpers     note and chord names, random numbers, filters, oscillators
//   voices      one function an instrument, each adding a note to a bus
//   arranging   walking the sections and bars to place notes
//   mixing      side-chain ducking, delay and reverb, and the master gain

#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace Tools {

namespace {

const float pi = 3.14159265358979f;
const int rate = Synth::sampleRate;

// ---------------------------------------------------------------- helpers

float NoteFrequency(int midi) { return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f); }

// "A4", "C#5", "Bb3" as MIDI numbers.
int ParseNote(const std::string& name)
{
    // Semitones above C, indexed by letter from A. Octave numbers change at C, so A and B carry
    // the highest offsets of their octave.
    static const int offsets[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') {
        throw std::runtime_error("not a note: '" + name + "'");
    }
    int semitone = offsets[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone, ++i;
    } else if (name[i] == 'b') {
        --semitone, ++i;
    }
    // Exactly one digit must remain. The length test comes first, so "A#" fails before name[i] is
    // compared.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') {
        throw std::runtime_error("not a note: '" + name + "'");
    }
    // "A4" gives 12 * 5 + 9 = 69, which NoteFrequency maps to 440 Hz; "Bb3" gives 12 * 4 + 10 =
    // 58.
    return 12 * (name[i] - '0' + 1) + semitone;
}

// A triad: root, third and fifth as semitones above C, from "Am", "F", "C#m".
struct Chord {
    int root;
    int third;
    int fifth;
};

Chord ParseChord(const std::string& name)
{
    static const int offsets[] = {9, 11, 0, 2, 4, 5, 7};
    if (name.empty() || name[0] < 'A' || name[0] > 'G') {
        throw std::runtime_error("not a chord: '" + name + "'");
    }
    int root = offsets[name[0] - 'A'];
    size_t i = 1;
    if (i < name.size() && name[i] == '#') {
        ++root, ++i;
    } else if (i < name.size() && name[i] == 'b') {
        --root, ++i;
    }
    bool minor = i < name.size() && name[i] == 'm';
    if (minor) {
        ++i;
    }
    if (i != name.size()) {
        throw std::runtime_error("not a chord: '" + name + "'");
    }
    // Brings the root back into 0 to 11 after a sharp or flat: "Cb" goes from -1 to 11, "B#" from
    // 12 to 0. Third and fifth are not wrapped, so they stay above the root: "Am" is 9, 12, 16.
    root = (root + 12) % 12;
    return Chord{root, root + (minor ? 3 : 4), root + 7};
}

// xorshift32: the same noise on every run.
struct Random {
    // Must not be zero: xorshift maps zero to itself and the noise would be silent.
    uint32_t state = 0x2545F491;
    float Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The top 24 bits fit a float exactly, and the scaling puts them in the range from -1 up
        // to but not including 1.
        return (state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
};

// Topology-preserving state-variable filter: stable under fast cutoff changes.
// Coefficients are recomputed only when the cutoff or resonance changes.
struct Filter {
    // The two integrator memories carried from sample to sample. A voice makes its own Filter, so
    // notes don't disturb each other.
    float ic1 = 0, ic2 = 0;
    float low = 0, band = 0, high = 0;
    // No voice asks for a negative cutoff, so -1 forces the coefficients to be computed on the
    // first Run.
    float lastCutoff = -1, lastResonance = -1;
    float k = 0, a1 = 0, a2 = 0, a3 = 0;
    void Run(float input, float cutoff, float resonance)
    {
        if (cutoff != lastCutoff || resonance != lastResonance) {
            lastCutoff = cutoff;
            lastResonance = resonance;
            // The clamp keeps the cutoff below half the sample rate, where the tangent would shoot
            // up to infinity.
            float g = std::tan(pi * std::fmin(std::fmax(cutoff, 20.0f), rate * 0.45f) / rate);
            // Damping: resonance 0 gives 2, with no peak, and resonance 1 gives 0, where the
            // filter would ring without end. The voices stay at 0.5 or below.
            k = 2.0f - 2.0f * resonance;
            a1 = 1.0f / (1.0f + g * (g + k));
            a2 = g * a1;
            a3 = g * a2;
        }
        // Solves both integrators for this sample at once instead of feeding back the previous
        // output, then updates their memories. Low, band and high all come from the same step, so
        // a caller picks one after Run.
        float v3 = input - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        band = v1;
        high = input - k * v1 - v2;
    }
};

// Band-limited step correction for saw and pulse waves.
float PolyBlep(float t, float dt)
{
    // t is the phase from 0 to 1 and dt the phase step a sample. Only the samples within one step
    // of the wrap are corrected; the rest get 0.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

struct Saw {
    float phase = 0;
    float Next(float frequency)
    {
        float dt = frequency / rate;
        // At phase 0 the plain wave is -1 and the correction -1, giving 0; just before the wrap it
        // is 1 - 1, also 0. The jump is thus rounded off around its middle.
        float value = 2.0f * phase - 1.0f - PolyBlep(phase, dt);
        phase += dt;
        // One subtraction is enough while the frequency stays below the sample rate.
        if (phase >= 1.0f) {
            phase -= 1.0f;
        }
        return value;
    }
};

// A stereo buffer of the whole track.
struct Bus {
    explicit Bus(size_t frames) : left(frames), right(frames) {}
    void Add(size_t frame, float value, float pan)
    {
        // Frames past the end are dropped, so voices can write their whole tail without knowing
        // where the buffer stops.
        if (frame < left.size()) {
            // Pan runs from -1, left, to 1, right. The centre gives each side 0.707 of the value;
            // a full side gives 1.414 and leaves the other silent.
            left[frame] += value * (1.0f - pan) * 0.5f * 1.4142f;
            right[frame] += value * (1.0f + pan) * 0.5f * 1.4142f;
        }
    }
    std::vector<float> left, right;
};

// Attack, then hold, then release: never a step, so never a click.
float Envelope(float t, float attack, float length, float release)
{
    // Times are in seconds from the note's start, and length counts the attack in. The attack
    // should be shorter than length, or the level would jump where the attack is tested first.
    if (t < 0) {
        return 0;
    }
    if (t < attack) {
        return t / attack;
    }
    if (t < length) {
        return 1;
    }
    if (t < length + release) {
        return 1 - (t - length) / release;
    }
    return 0;
}

// ---------------------------------------------------------------- voices

void Kick(Bus& bus, size_t start, float level)
{
    const int frames = int(0.45f * rate);
    float phase = 0;
    for (int i = 0; i < frames; ++i) {
        float t = float(i) / rate;
        // The pitch drops from 155 Hz towards 45 Hz. Adding up the phase keeps the wave continuous
        // while the frequency moves; computing it as frequency times t would bend the sweep.
        float frequency = 45.0f + 110.0f * std::exp(-t * 28.0f);
        phase += 2 * pi * frequency / rate;
        float body = std::sin(phase) * std::exp(-t * 6.5f);
        float click = std::sin(phase * 7.0f) * std::exp(-t * 180.0f) * 0.25f;
        // After 0.45 s the body is still at about 5 percent, so the last 256 frames are faded to
        // avoid a click.
        float fade = i > frames - 256 ? (frames - i) / 256.0f : 1.0f;
        bus.Add(start + i, (body + click) * level * fade, 0.0f);
    }
}

void Snare(Bus& bus, Random& random, size_t start, float level)
{
    const int frames = int(0.28f * rate);
    // Filtered noise gives the rattle and a 185 Hz sine the drum's body; the sine dies away about
    // twice as fast.
    Filter filter;
    float phase = 0;
    for (int i = 0; i < frames; ++i) {
        float t = float(i) / rate;
        filter.Run(random.Next(), 3500.0f, 0.3f);
        phase += 2 * pi * 185.0f / rate;
        float attack = std::fmin(1.0f, t * 2000.0f);
        float noise = filter.band * 2.2f * std::exp(-t * 16.0f);
        float tone = std::sin(phase) * std::exp(-t * 30.0f) * 0.6f;
        bus.Add(start + i, (noise + tone) * attack * level * 0.7f, 0.1f);
    }
}

void Hat(Bus& bus, Random& random, size_t start, float level, bool open)
{
    // Open and closed hats are the same high-passed noise, differing only in decay and length. The
    // open one is still at about 4 percent when it stops, hence the fade.
    const float decay = open ? 9.0f : 60.0f;
    const int frames = int((open ? 0.35f : 0.08f) * rate);
    Filter filter;
    for (int i = 0; i < frames; ++i) {
        float t = float(i) / rate;
        filter.Run(random.Next(), 8000.0f, 0.2f);
        float attack = std::fmin(1.0f, t * 3000.0f);
        float fade = i > frames - 128 ? (frames - i) / 128.0f : 1.0f;
        bus.Add(start + i, filter.high * std::exp(-t * decay) * attack * fade * level * 0.22f, -0.25f);
    }
}

void BassNote(Bus& bus, size_t start, float seconds, int midi, float level)
{
    const float frequency = NoteFrequency(midi);
    // The extra 0.02 s is the envelope's release; without it the note would be cut at full level.
    const int frames = int((seconds + 0.02f) * rate);
    Saw saw;
    Filter filter;
    float sub = 0;
    for (int i = 0; i < frames; ++i) {
        float t = float(i) / rate;
        float amp = Envelope(t, 0.004f, seconds, 0.02f);
        float cutoff = 180.0f + 900.0f * std::exp(-t * 14.0f);
        filter.Run(saw.Next(frequency), cutoff, 0.45f);
        sub += 2 * pi * frequency / rate;
        // The filter closes from 1080 Hz towards 180 Hz and dulls the saw, while the unfiltered
        // sine holds the fundamental steady.
        float value = filter.low * 0.55f + std::sin(sub) * 0.75f;
        bus.Add(start + i, value * amp * level * 0.6f, 0.0f);
    }
}

void PadChord(Bus& bus, size_t start, float seconds, const Chord& chord, float cutoff, float level)
{
    // Three chord tones from C3 up, with root and third doubled an octave higher. Each is played
    // by three saws, so one chord costs fifteen voices, each with its own filter.
    const int notes[] = {48 + chord.root, 48 + chord.third, 48 + chord.fifth, 60 + chord.root, 60 + chord.third};
    const float detune[] = {-0.09f, 0.0f, 0.08f};
    const float release = 0.6f;
    const int frames = int((seconds + release) * rate);
    for (int n = 0; n < 5; ++n) {
        for (int d = 0; d < 3; ++d) {
            Saw saw;
            // Spreads the starting phases in sevenths, so that the saws don't all jump on the same
            // sample and pile up into a peak.
            saw.phase = float((n * 3 + d) % 7) / 7.0f;
            Filter filter;
            // Detune is in semitones: the outer saws lie 9 cents below and 8 above the note and
            // are panned left and right for width.
            float frequency = NoteFrequency(notes[n]) * std::pow(2.0f, detune[d] / 12.0f);
            float pan = (d - 1) * 0.6f;
            for (int i = 0; i < frames; ++i) {
                float t = float(i) / rate;
                float amp = Envelope(t, 0.35f, seconds, release);
                filter.Run(saw.Next(frequency), cutoff, 0.1f);
                bus.Add(start + i, filter.low * amp * level * 0.045f, pan);
            }
        }
    }
}

void Pluck(Bus& bus, size_t start, int midi, float cutoff, float level, float pan)
{
    const int frames = int(0.22f * rate);
    const float frequency = NoteFrequency(midi);
    float phase = 0;
    Filter filter;
    for (int i = 0; i < frames; ++i) {
        float t = float(i) / rate;
        phase += frequency / rate;
        phase -= std::floor(phase);
        float square = phase < 0.5f ? 1.0f : -1.0f;
        float amp = std::fmin(1.0f, t * 500.0f) * std::exp(-t * 16.0f);
        float fade = i > frames - 128 ? (frames - i) / 128.0f : 1.0f;
        // The cutoff starts at twice the given value and falls towards half of it, which makes the
        // pluck bright at first and then dull.
        filter.Run(square, cutoff * (0.5f + 1.5f * std::exp(-t * 20.0f)), 0.3f);
        bus.Add(start + i, filter.low * amp * fade * level * 0.16f, pan);
    }
}

void LeadNote(Bus& bus, size_t start, float seconds, int midi, float level)
{
    const float frequency = NoteFrequency(midi);
    const float release = 0.08f;
    const int frames = int((seconds + release) * rate);
    Saw a, b;
    b.phase = 0.37f;
    Filter filter;
    for (int i = 0; i < frames; ++i) {
        float t = float(i) / rate;
        // Vibrato sets in after the note has spoken.
        float vibrato = 1.0f + 0.004f * std::sin(2 * pi * 5.5f * t) * std::fmin(1.0f, t * 3.0f);
        float f = frequency * vibrato;
        float amp = Envelope(t, 0.01f, seconds, release);
        // The second saw runs 0.5 percent sharp and started at another phase, so the two beat
        // slowly against each other and thicken the tone.
        filter.Run(a.Next(f) + b.Next(f * 1.005f), 2400.0f + 1500.0f * std::exp(-t * 6.0f), 0.25f);
        bus.Add(start + i, filter.low * amp * level * 0.12f, 0.05f);
    }
}

void Riser(Bus& bus, Random& random, size_t start, size_t frames, float level)
{
    Filter filter;
    for (size_t i = 0; i < frames; ++i) {
        float progress = float(i) / frames;
        filter.Run(random.Next(), 300.0f + 9000.0f * progress * progress, 0.5f);
        // Written as i + 256 rather than frames - 256, which would wrap around for a riser shorter
        // than 256 frames.
        float fade = i + 256 > frames ? (frames - i) / 256.0f : 1.0f;
        // Loudness grows with the square of progress, as does the cutoff, so most of the rise
        // comes late. The sine swings the noise left and right about three times on the way.
        bus.Add(start + i, filter.band * progress * progress * fade * level * 0.5f, std::sin(progress * 20.0f) * 0.5f);
    }
}

// ---------------------------------------------------------------- mixing

// A feedback delay on both channels, crossed for width.
void PingPong(Bus& bus, size_t delayFrames, float feedback, float mix)
{
    std::vector<float> l(bus.left), r(bus.right);
    for (size_t i = delayFrames; i < l.size(); ++i) {
        // Works in place, so each echo feeds the next on the other side: a sound on the left
        // returns on the right at 0.35, then on the left at about 0.12.
        l[i] += r[i - delayFrames] * feedback;
        r[i] += l[i - delayFrames] * feedback;
    }
    for (size_t i = 0; i < l.size(); ++i) {
        // l still holds the dry signal, so the difference is the echoes alone; the dry sound keeps
        // its level and mix sets only theirs.
        bus.left[i] += (l[i] - bus.left[i]) * mix;
        bus.right[i] += (r[i] - bus.right[i]) * mix;
    }
}

// A small Schroeder reverb: parallel damped combs into series all-passes.
void Reverb(const std::vector<float>& input, std::vector<float>& output, int spread)
{
    // Delay lengths in samples, chosen unequal so that the combs' echoes don't fall together. The
    // spread lengthens them all for one channel, which makes left and right differ.
    const int combs[] = {1116, 1188, 1277, 1356, 1422, 1491};
    const int allpasses[] = {556, 441, 341};
    std::vector<float> sum(input.size(), 0.0f);
    for (int c : combs) {
        int length = c + spread;
        std::vector<float> line(length, 0.0f);
        float damp = 0;
        for (size_t i = 0; i < input.size(); ++i) {
            // Read before it is written, so the slot still holds the value from length samples
            // ago.
            float out = line[i % length];
            // A one-pole low-pass inside the loop, so high tones die sooner than low ones. With
            // the feedback of 0.84, below 1, the echoes fade instead of building up.
            damp = out * 0.6f + damp * 0.4f;
            line[i % length] = input[i] + damp * 0.84f;
            sum[i] += out;
        }
    }
    for (int a : allpasses) {
        int length = a + spread;
        std::vector<float> line(length, 0.0f);
        for (size_t i = 0; i < sum.size(); ++i) {
            float buffered = line[i % length];
            float out = buffered - sum[i];
            line[i % length] = sum[i] + buffered * 0.5f;
            sum[i] = out;
        }
    }
    output.swap(sum);
}

} // namespace

// Places each note of the score on one of four buses, then applies delay, reverb, ducking, fades
// and master gain in a final mix of interleaved stereo. Score::Parse has checked the pattern names
// but not the spelling of chords and notes, so Render throws std::runtime_error when it meets a
// bad one in a bar it plays.
std::vector<float> Synth::Render(const Score& score)
{
    const float barSeconds = score.SecondsPerBar();
    const float stepSeconds = barSeconds / 16.0f;
    const int totalBars = score.TotalBars();
    // Two bars of room for the last notes' tails.
    const size_t frames = size_t((totalBars * barSeconds + 2.0f) * rate);
    // The mix reads only this many frames. The buses are longer, so its indexes stay inside them,
    // and whatever rings past the last bar is left out.
    const size_t trackFrames = size_t(totalBars * barSeconds * rate);

    // Drums go straight to the mix, ducked is pushed down by the kick, and melodic gets the delay.
    // Effects is heard only through the reverb, so a voice wanted dry as well has to be added to
    // another bus too.
    Bus drums(frames), ducked(frames), melodic(frames), effects(frames);
    std::vector<float> duck(frames, 1.0f);
    std::vector<float> gain(frames, 1.0f);
    // Shared by the snares, hats and risers, so adding or moving one of them changes the noise of
    // those that follow, though a given score renders the same each time.
    Random random;

    // Computed from the start of the track each time, so rounding to whole frames doesn't add up
    // over the bars.
    auto frameAt = [&](int bar, int step) { return size_t((bar * barSeconds + step * stepSeconds) * rate); };

    for (const Score::Section& section : score.sections) {
        const std::vector<std::string>& chordNames = section.chords.empty() ? score.chords : section.chords;
        for (int b = 0; b < section.bars; ++b) {
            const int bar = section.startBar + b;
            const float progress = (b + 0.5f) / section.bars;
            // Chords repeat from the section's first bar: with four names, bar 5 of the section
            // takes the first again. Parse guarantees that the score's list isn't empty.
            const Chord chord = ParseChord(chordNames[b % chordNames.size()]);
            // A sweep moves once a bar, using the middle of the bar: over four bars progress goes
            // from 0.125 to 0.875 and the cutoff from about 355 to 2980 Hz.
            const float cutoff = section.sweep ? 300.0f + 3500.0f * progress * progress : 2200.0f;

            for (const Score::Part& part : section.parts) {
                const std::string& p = part.instrument;
                // A part marked ">2" in a section of eight bars plays when b is 6 or 7.
                if (!part.PlaysIn(b, section.bars)) {
                    continue;
                }
                if (p == "kick" || p == "snare" || p == "hat" || p == "open") {
                    const std::string& steps = score.drums.at(part.pattern);
                    for (int s = 0; s < 16; ++s) {
                        if (steps[s] == '.') {
                            continue;
                        }
                        float level = part.level * (steps[s] == 'o' ? 0.55f : 1.0f);
                        size_t at = frameAt(bar, s);
                        if (p == "kick") {
                            Kick(drums, at, level);
                            // The kick pushes the bass and pads out of its way.
                            for (size_t i = 0; i < size_t(0.3f * rate) && at + i < frames; ++i) {
                                float t = float(i) / rate;
                                // The gain starts at 0.79, reaches about 0.32 within 2 ms and is
                                // back near 0.98 after 0.3 s. The short ramp softens the drop.
                                float depth = 1.0f - 0.7f * std::exp(-t * 12.0f) * std::fmin(1.0f, t * 400.0f + 0.3f);
                                // Taking the lower value lets kicks that overlap share one dip
                                // instead of multiplying theirs.
                                duck[at + i] = std::fmin(duck[at + i], depth);
                            }
                        } else if (p == "snare") {
                            Snare(drums, random, at, level);
                            // A quieter hit for the reverb, with fresh noise from the same
                            // generator.
                            Snare(effects, random, at, level * 0.3f);
                        } else {
                            Hat(drums, random, at, level, p == "open");
                        }
                    }
                } else if (p == "bass") {
                    const std::string& steps = score.basses.at(part.pattern);
                    for (int s = 0; s < 16; ++s) {
                        char c = steps[s];
                        if (c == '.' || c == '-') {
                            continue;
                        }
                        int length = 1;
                        // Holds right after a note lengthen it, up to the bar line: "1--5" is
                        // three steps of the first tone, then the fifth. The outer loop later
                        // passes over those holds.
                        while (s + length < 16 && steps[s + length] == '-') {
                            ++length;
                        }
                        int tone = c == '1' ? chord.root : c == '3' ? chord.third : c == '5' ? chord.fifth : chord.root + 12;
                        BassNote(ducked, frameAt(bar, s), length * stepSeconds * 0.9f, 28 + tone + (chord.root > 4 ? 0 : 12),
                                 part.level);
                    }
                } else if (p == "pad") {
                    PadChord(ducked, frameAt(bar, 0), barSeconds, chord, cutoff * 0.8f, part.level);
                    // The reverb gets a darker copy at half the level.
                    PadChord(effects, frameAt(bar, 0), barSeconds, chord, cutoff * 0.5f, part.level * 0.5f);
                } else if (p == "arp") {
                    const int tones[] = {chord.root, chord.third, chord.fifth, chord.root + 12};
                    for (int s = 0; s < 16; ++s) {
                        // Goes up and down twice a bar, tones 0 1 2 3 3 2 1 0, while the pan
                        // alternates between left and right.
                        int order = (s % 8 < 4) ? s % 4 : 3 - s % 4;
                        Pluck(melodic, frameAt(bar, s), 60 + tones[order], cutoff, part.level, s % 2 ? 0.4f : -0.4f);
                    }
                } else if (p == "lead") {
                    const std::vector<std::string>& notes = score.melodies.at(part.pattern);
                    // The melody repeats when the section outlasts it: with 32 tokens, the third
                    // bar starts at 0 again. Its length is a multiple of 16, so offset + s stays
                    // inside.
                    const int offset = (b * 16) % int(notes.size());
                    for (int s = 0; s < 16; ++s) {
                        const std::string& token = notes[offset + s];
                        if (token == "." || token == "-") {
                            continue;
                        }
                        // As in the bass, a hold doesn't carry into the next bar; there the note
                        // has to be written again.
                        int length = 1;
                        while (s + length < 16 && notes[offset + s + length] == "-") {
                            ++length;
                        }
                        // The note stops at 95 percent of its steps, and its release covers the
                        // gap to the next.
                        LeadNote(melodic, frameAt(bar, s), length * stepSeconds * 0.95f, ParseNote(token), part.level);
                        LeadNote(effects, frameAt(bar, s), length * stepSeconds * 0.95f, ParseNote(token), part.level * 0.4f);
                    }
                } else if (p == "riser" && b == (part.lastBars ? section.bars - part.lastBars : 0)) {
                    // One sweep over the bars it plays in.
                    const int bars = part.lastBars ? part.lastBars : part.firstBars ? part.firstBars : section.bars;
                    Riser(effects, random, frameAt(bar, 0), size_t(bars * barSeconds * rate), part.level);
                }
            }
        }
        // Fades shape the whole mix over the section.
        if (section.fadeIn || section.fadeOut) {
            size_t from = frameAt(section.startBar, 0);
            size_t to = std::min(frameAt(section.startBar + section.bars, 0), frames);
            for (size_t i = from; i < to; ++i) {
                float x = float(i - from) / float(to - from);
                // Squared curves: halfway through a fade the gain is a quarter. If the section has
                // no frames, the loop doesn't run and nothing is divided by zero.
                gain[i] = section.fadeIn ? x * x : (1 - x) * (1 - x);
            }
        }
    }

    // Has to wait until all notes are placed. Three steps make a dotted eighth: 0.375 s at tempo
    // 120.
    PingPong(melodic, size_t(stepSeconds * 3 * rate), 0.35f, 0.35f);
    std::vector<float> wetLeft, wetRight;
    Reverb(effects.left, wetLeft, 0);
    // The 23 extra samples in each delay line give the right side its own echo pattern.
    Reverb(effects.right, wetRight, 23);

    std::vector<float> out(trackFrames * 2);
    float peak = 0;
    for (size_t i = 0; i < trackFrames; ++i) {
        // Ducking touches only the bass and pads; the section fades below act on the whole sum,
        // reverb included.
        float l = drums.left[i] + ducked.left[i] * duck[i] + melodic.left[i] + wetLeft[i] * 0.12f;
        float r = drums.right[i] + ducked.right[i] * duck[i] + melodic.right[i] + wetRight[i] * 0.12f;
        // The last 50 ms fade to silence so the track ends without a click.
        float tail = i + rate / 20 > trackFrames ? float(trackFrames - i) / (rate / 20) : 1.0f;
        out[2 * i] = l * gain[i] * tail;
        out[2 * i + 1] = r * gain[i] * tail;
        // Measured after the fades, so a loud spot that they hide doesn't hold the level down.
        peak = std::fmax(peak, std::fmax(std::fabs(out[2 * i]), std::fabs(out[2 * i + 1])));
    }
    // Master gain: the loudest sample sits at -1 dBFS.
    const float target = 0.891f;
    // A silent track is left as it is, which also avoids dividing by zero. Otherwise quiet mixes
    // are raised just as loud ones are lowered.
    if (peak > 0) {
        for (float& v : out) {
            v *= target / peak;
        }
    }
    return out;
}

} // namespace Tools
