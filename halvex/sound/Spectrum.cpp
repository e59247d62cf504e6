/*
 * Turns a block of mono samples into magnitude bands with a windowed FFT. The constructor prepares
 * the window, its scale, the twiddle factors and the bit-reversed order that Compute relies on.
 * Compute works in the member arrays re and im, so calls on one object must not overlap.
 */
#include "Spectrum.h"

#include <cmath>

namespace Halvex {
namespace Sound {

Spectrum::Spectrum()
{
    const double pi = 3.14159265358979323846;
    double windowSum = 0;
    for (int i = 0; i < frames; ++i) {
        window[i] = float(0.5 - 0.5 * std::cos(2 * pi * i / frames));
        windowSum += window[i];
    }
    // A sine of amplitude 1 puts half the window's sum into its bin.
    scale = float(2.0 / windowSum);
    for (int i = 0; i < frames / 2; ++i) {
        cosines[i] = float(std::cos(2 * pi * i / frames));
        sines[i] = float(-std::sin(2 * pi * i / frames));
    }
    int bits = 0;
    while ((1 << bits) < frames) {
        ++bits;
    }
    // Mirrors the ten index bits: 1 becomes 512 and 3 becomes 768. Storing the input in this order
    // lets the butterflies work in place and leaves the bands in natural order.
    for (int i = 0; i < frames; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b) {
            r |= ((i >> b) & 1) << (bits - 1 - b);
        }
        reversed[i] = r;
    }
}

void Spectrum::Compute(const float* samples, float* bandsOut)
{
    for (int i = 0; i < frames; ++i) {
        re[reversed[i]] = samples[i] * window[i];
        im[reversed[i]] = 0;
    }
    // Iterative radix-2 Cooley-Tukey.
    for (int size = 2; size <= frames; size *= 2) {
        const int half = size / 2, step = frames / size;
        for (int start = 0; start < frames; start += size) {
            for (int k = 0; k < half; ++k) {
                const float c = cosines[k * step], s = sines[k * step];
                const int a = start + k, b = a + half;
                const float tr = re[b] * c - im[b] * s;
                const float ti = re[b] * s + im[b] * c;
                // The b half is written first because both results need the old value at a.
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
    for (int i = 0; i < bands; ++i) {
        float magnitude = std::sqrt(re[i] * re[i] + im[i] * im[i]) * scale;
        // A constant input of 1 would reach 2.0 in band 0, hence the limit.
        bandsOut[i] = magnitude > 1.0f ? 1.0f : magnitude;
    }
}

} // namespace Sound
} // namespace Halvex
