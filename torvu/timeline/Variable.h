#pragma once

#include "halvex/utils/Array.h"

namespace Torvu {

// A named value channel: writing it stores the value, then copies it into every
// bound slot in binding order. Created by name on first request and never
// destroyed. A new variable counts as unwritten, so the first change-only
// write always happens.
template <class T> class Variable {
public:
    void Bind(T* slot) { targets.Add(slot); }

    void Write(T newValue)
    {
        value = newValue;
        written = true;
        for (int i = 0; i < targets.Count(); ++i) {
            *targets[i] = newValue;
        }
    }

    // The change-only rule.
    void WriteIfChanged(T newValue)
    {
        if (!written || !(value == newValue)) {
            Write(newValue);
        }
    }

    bool IsWritten() const { return written; }

    Halvex::Utils::Array<T*> targets;
    T value = T();

private:
    bool written = false;
};

} // namespace Torvu
