#pragma once

#include "Parameter.h"

namespace Halvex {
namespace Graphics {

// A vertex and a pixel shader used together. Owns its parameters.
class Program : public Object {
public:
    virtual int GetParameterCount() = 0;
    // The same object for the same name on every call; an unknown name gives
    // an invalid parameter, which is recorded but not counted.
    virtual Parameter* GetParameter(const Utils::String& name) = 0;
    virtual Parameter* GetParameter(int index) = 0;
};

} // namespace Graphics
} // namespace Halvex
