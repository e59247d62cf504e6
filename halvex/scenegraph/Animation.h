#pragma once

#include "Controller.h"
#include "halvex/utils/Array.h"

namespace Halvex {
namespace Utils {
namespace SceneGraph {

// A fixed number of float channels, each driven by a controller (owned; null
// reads 0). Caches the last time it was evaluated at.
class Animation : public Object {
public:
    explicit Animation(int channelCount);
    // Every channel a constant with its value.
    Animation(int channelCount, const float* values);
    ~Animation() override;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Takes ownership; releases the controller the channel had.
    void SetController(int channel, Controller* controller);
    Controller* GetController(int channel) { return controllers[channel]; }
    int GetChannelCount() const { return controllers.Count(); }
    // Writes one value per channel into out.
    void Evaluate(float time, float* out);

    Array<Controller*> controllers;
    Array<float> values;
    float cachedTime = 0;
    int32_t dirty = 1;
};

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
