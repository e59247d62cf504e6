#pragma once

#include "halvex/utils/Object.h"

namespace Halvex {
namespace Graphics {

// Immutable and opaque: made from a description, compared by identity.
class RasterizerState : public Object {
};

} // namespace Graphics
} // namespace Halvex
