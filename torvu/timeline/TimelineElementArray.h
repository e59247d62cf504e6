#pragma once

#include "TimelineElement.h"
#include "halvex/utils/Array.h"

namespace Torvu {

// Runs its children in the order they were appended, with unchanged arguments.
class TimelineElementArray : public TimelineElement {
public:
    void Run(float time, float start, float end) override
    {
        for (int i = 0; i < children.Count(); ++i) {
            children[i]->Run(time, start, end);
        }
    }
    void RunCustom(float time, float start, float end) override
    {
        for (int i = 0; i < children.Count(); ++i) {
            children[i]->RunCustom(time, start, end);
        }
    }
    void Append(TimelineElement* child) { children.Add(child); }

    Halvex::Utils::Array<TimelineElement*> children;
};

} // namespace Torvu
