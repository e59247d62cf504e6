#pragma once

#include "Score.h"

#include <vector>

namespace Tools {

// Renders a score to 44100 Hz stereo, interleaved floats peaking at -1 dBFS.
// The same score always gives the same samples.
class Synth {
public:
    static const int sampleRate = 44100;

    static std::vector<float> Render(const Score& score);
};

} // namespace Tools
