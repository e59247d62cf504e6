#pragma once

#include "halvex/utils/Object.h"

namespace Halvex {
namespace Utils {
namespace SceneGraph {

// Maps a time in seconds to one channel's value. Owned by its Animation.
class Controller : public Object {
public:
    virtual float Evaluate(float time) = 0;
};

// The same value at every time.
class ConstantController : public Controller {
public:
    explicit ConstantController(float value = 0) : value(value) {}
    float Evaluate(float) override { return value; }
    void SetValue(float newValue) { value = newValue; }

    float value;
};

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
