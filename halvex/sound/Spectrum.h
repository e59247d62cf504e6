#pragma once

namespace Halvex {
namespace Sound {

// The FFT behind the spectrum: 1024 mono samples in, 512 bands out (see Sound.h
// for the scaling). Tables are built once; Compute allocates nothing.
class Spectrum {
public:
    static const int frames = 1024;
    static const int bands = 512;

    Spectrum();
    void Compute(const float* samples, float* bandsOut);

private:
    float window[frames];
    float cosines[frames / 2];
    float sines[frames / 2];
    int reversed[frames];
    float re[frames];
    float im[frames];
    float scale;
};

} // namespace Sound
} // namespace Halvex
