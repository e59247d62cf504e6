#pragma once

#include "halvex/utils/Object.h"

namespace Halvex {
namespace Graphics {

// One compiled stage. Owned by the caller; outlives every program using it.
class Shader : public Object {
};

} // namespace Graphics
} // namespace Halvex
