/*
 * Drives one float variable from the time handed down by the parent, along a line or a sine wave.
 * The window's start and end go unused, so under a TimelineEx the input is the remapped time, not
 * time since the window opened.
 */
#pragma once

#include "TimelineElement.h"
#include "Variable.h"

#include <cmath>

namespace Torvu {

// scale * t + bias, every run.
class FloatLinearVariable : public TimelineElement {
public:
    explicit FloatLinearVariable(Variable<float>* variable) : variable(variable) {}
    void Run(float t, float start, float end) override { variable->Write(scale * t + bias); }

    Variable<float>* variable;
    // Scale 2 and bias -1 turn t = 3 into 5; the defaults pass t through.
    float scale = 1;
    float bias = 0;
};

// sin(freq * t + freqOffset) * amp + ampOffset, every run.
class FloatSinusVariable : public TimelineElement {
public:
    explicit FloatSinusVariable(Variable<float>* variable) : variable(variable) {}
    void Run(float t, float start, float end) override
    {
        const float argument = freq * t + freqOffset;
        const float sine = std::sin(argument);
        variable->Write(sine * amp + ampOffset);
    }

    Variable<float>* variable;
    float amp = 1;
    float ampOffset = 0;
    // Radians per unit of t, as std::sin takes them.
    float freq = 1;
    float freqOffset = 0;
};

} // namespace Torvu
