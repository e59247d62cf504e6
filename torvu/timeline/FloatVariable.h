/*
 * Puts constants into one to four float variables on each run, ignoring time and window. The
 * values are read afresh each run, so a change to one takes effect at the next. Nothing here puts
 * an old value back when the enclosing window closes.
 */
#pragma once

#include "TimelineElement.h"
#include "Variable.h"

namespace Torvu {

// Constants, written only when they differ from the variable. The value slots
// can themselves be bound to other variables.
class FloatVariable : public TimelineElement {
public:
    explicit FloatVariable(Variable<float>* variable) : variable(variable) {}
    void Run(float t, float start, float end) override { variable->WriteIfChanged(value); }

    Variable<float>* variable;
    float value = 0;
};

class Float2Variable : public TimelineElement {
public:
    Float2Variable(Variable<float>* x, Variable<float>* y) : variables{x, y} {}
    void Run(float t, float start, float end) override
    {
        for (int i = 0; i < 2; ++i) {
            // Each pair is compared on its own, so a change in one value does not cause a write of
            // the other.
            variables[i]->WriteIfChanged(values[i]);
        }
    }

    // Paired with values by index: values[i] goes to variables[i].
    Variable<float>* variables[2];
    float values[2] = {0, 0};
};

class Float3Variable : public TimelineElement {
public:
    // Argument order fixes the pairing: x takes values[0], y values[1] and z values[2].
    Float3Variable(Variable<float>* x, Variable<float>* y, Variable<float>* z) : variables{x, y, z} {}
    void Run(float t, float start, float end) override
    {
        for (int i = 0; i < 3; ++i) {
            variables[i]->WriteIfChanged(values[i]);
        }
    }

    Variable<float>* variables[3];
    float values[3] = {0, 0, 0};
};

class Float4Variable : public TimelineElement {
public:
    Float4Variable(Variable<float>* x, Variable<float>* y, Variable<float>* z, Variable<float>* w)
        : variables{x, y, z, w}
    {
    }
    void Run(float t, float start, float end) override
    {
        for (int i = 0; i < 4; ++i) {
            variables[i]->WriteIfChanged(values[i]);
        }
    }

    Variable<float>* variables[4];
    float values[4] = {0, 0, 0, 0};
};

} // namespace Torvu
