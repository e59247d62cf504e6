/*
 * Evaluates a four-component spline once per run and writes the chosen components with Write,
 * without comparing them to what the variables hold. The elements keep plain pointers to the
 * spline and the variables and delete neither, so both must outlive them.
 */
#pragma once

#include "Spline.h"
#include "TimelineElement.h"
#include "Variable.h"

namespace Torvu {

// Components of a spline's value at t, every run. Spline variables with n
// variables write components 0 to n-1; the single one writes `component`.
class FloatSplineVariable : public TimelineElement {
public:
    FloatSplineVariable(Spline4* spline, Variable<float>* variable) : spline(spline), variable(variable) {}
    void Run(float t, float start, float end) override
    {
        const Halvex::Utils::Vector4t<float> v = spline->Evaluate(t, loop);
        const float components[4] = {v.x, v.y, v.z, v.w};
        // The mask keeps the index within the four components: 4 wraps to x, and -1 gives w.
        variable->Write(components[component & 3]);
    }

    Spline4* spline;
    Variable<float>* variable;
    int component = 0;
    // Wraps t over the span of the keys: with keys from 2 to 6, t = 9 is evaluated at 5.
    bool loop = false;
};

// N must be 1 to 4, since Run indexes the four components with it.
template <int N> class FloatNSplineVariable : public TimelineElement {
public:
    // Copies N pointers out of list, so the list itself may go afterwards.
    FloatNSplineVariable(Spline4* spline, Variable<float>* const* list) : spline(spline)
    {
        for (int i = 0; i < N; ++i) {
            variables[i] = list[i];
        }
    }
    void Run(float t, float start, float end) override
    {
        const Halvex::Utils::Vector4t<float> v = spline->Evaluate(t, loop);
        const float components[4] = {v.x, v.y, v.z, v.w};
        for (int i = 0; i < N; ++i) {
            variables[i]->Write(components[i]);
        }
    }

    Spline4* spline;
    Variable<float>* variables[N];
    bool loop = false;
};

using Float2SplineVariable = FloatNSplineVariable<2>;
using Float3SplineVariable = FloatNSplineVariable<3>;
using Float4SplineVariable = FloatNSplineVariable<4>;

} // namespace Torvu
