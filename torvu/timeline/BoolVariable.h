#pragma once

#include "TimelineElement.h"
#include "Variable.h"

namespace Torvu {

// A constant, written only when it differs from the variable.
class BoolVariable : public TimelineElement {
public:
    explicit BoolVariable(Variable<bool>* variable) : variable(variable) {}
    void Run(float t, float start, float end) override { variable->WriteIfChanged(value); }

    Variable<bool>* variable;
    bool value = false;
};

// True for exactly one run, the first with t >= time; running again before
// time re-arms it.
class BoolTriggerVariable : public TimelineElement {
public:
    explicit BoolTriggerVariable(Variable<bool>* variable) : variable(variable) {}
    void Run(float t, float start, float end) override
    {
        if (time <= t && !fired) {
            variable->Write(true);
            fired = true;
        } else if (time > t && fired) {
            fired = false;
            variable->Write(false);
        } else if (variable->IsWritten() && variable->value) {
            variable->Write(false);
        }
    }

    Variable<bool>* variable;
    bool fired = false;
    float time = 0;
};

// value before time, its negation from time on; written only on change.
class BoolSwitchVariable : public TimelineElement {
public:
    explicit BoolSwitchVariable(Variable<bool>* variable) : variable(variable) {}
    void Run(float t, float start, float end) override
    {
        variable->WriteIfChanged(time <= t ? !value : value);
    }

    Variable<bool>* variable;
    bool value = false;
    float time = 0;
};

} // namespace Torvu
