#pragma once

#include "GraphicsTypes.h"
#include "halvex/utils/Object.h"

namespace Halvex {
namespace Graphics {

// How vertex-buffer bytes feed the shader inputs; holds a copy of its elements.
class InputLayout : public Object {
public:
    // Copies up to capacity elements; returns how many it copied.
    virtual int GetElements(int capacity, InputElement* elements) = 0;
};

} // namespace Graphics
} // namespace Halvex
