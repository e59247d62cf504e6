/*
 * Evaluates a set of float channels at a given time and keeps the results, so asking again for the
 * same time copies the stored values without running the controllers.
 */
#include "Animation.h"

namespace Halvex {
namespace Utils {
namespace SceneGraph {

Animation::Animation(int channelCount)
{
    for (int i = 0; i < channelCount; ++i) {
        controllers.Add(nullptr);
        values.Add(0);
    }
}

Animation::Animation(int channelCount, const float* initial)
{
    for (int i = 0; i < channelCount; ++i) {
        controllers.Add(new ConstantController(initial[i]));
        values.Add(initial[i]);
    }
    // values already holds the constants and cachedTime starts at 0, so an Evaluate at time 0
    // needs no controller run.
    dirty = 0;
}

Animation::~Animation()
{
    for (int i = 0; i < controllers.Count(); ++i) {
        if (controllers[i]) {
            controllers[i]->Release();
        }
    }
}

void Animation::SetController(int channel, Controller* controller)
{
    if (controllers[channel]) {
        controllers[channel]->Release();
    }
    controllers[channel] = controller;
    // Forces a new evaluation even at the cached time.
    dirty = 1;
}

void Animation::Evaluate(float time, float* out)
{
    if (time != cachedTime || dirty) {
        for (int i = 0; i < controllers.Count(); ++i) {
            values[i] = controllers[i] ? controllers[i]->Evaluate(time) : 0;
        }
        cachedTime = time;
        dirty = 0;
    }
    for (int i = 0; i < values.Count(); ++i) {
        out[i] = values[i];
    }
}

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
