#pragma once

#include "InputEvents.h"
#include "halvex/utils/Object.h"

namespace Halvex {
namespace Input {

class Keyboard : public Object {
public:
    virtual bool HasNextEvent() = 0;
    // Throws when there is none.
    virtual KeyboardEvent GetNextEvent() = 0;
};

} // namespace Input
} // namespace Halvex
