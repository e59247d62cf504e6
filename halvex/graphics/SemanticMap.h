#pragma once

#include "halvex/utils/Object.h"

namespace Halvex {
namespace Graphics {

// Ties the attribute indices of input layouts to the vertex inputs of shaders.
class SemanticMap : public Object {
};

} // namespace Graphics
} // namespace Halvex
