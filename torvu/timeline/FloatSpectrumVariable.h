#pragma once

#include "TimelineElement.h"
#include "Variable.h"
#include "torvu/services/Services.h"

namespace Torvu {

// A band of the music's spectrum: max(band - threshold, 0) * scale + bias, every run.
class FloatSpectrumVariable : public TimelineElement {
public:
    explicit FloatSpectrumVariable(Variable<float>* variable) : variable(variable) {}
    void Run(float t, float start, float end) override
    {
        const float above = Services::Current()->GetSpectrumBand(index) - threshold;
        variable->Write((above > 0 ? above : 0) * scale + bias);
    }

    Variable<float>* variable;
    int index = 0;
    float scale = 1;
    float bias = 0;
    float threshold = 0;
};

} // namespace Torvu
