#pragma once

#include "Animation.h"
#include "halvex/utils/Map.h"
#include "halvex/utils/String.h"

namespace Halvex {
namespace Utils {
namespace SceneGraph {

// The parameter table materials, lights and cameras share: every animation by
// name (owned), and a fixed list of names that also have a shortcut slot.
// Storing under a name releases the animation stored there before.
template <int N> struct AnimatedParameters {
    AnimatedParameters(const char* const (&names)[N]) : names(names) {}
    ~AnimatedParameters()
    {
        for (int i = 0; i < animations.Count(); ++i) {
            if (animations.GetValue(i)) {
                animations.GetValue(i)->Release();
            }
        }
    }

    void Set(const String& parameter, Animation* animation)
    {
        Animation*& slot = animations[parameter];
        if (slot && slot != animation) {
            slot->Release();
        }
        slot = animation;
        for (int i = 0; i < N; ++i) {
            if (parameter == names[i]) {
                shortcuts[i] = animation;
            }
        }
    }

    Animation* Get(const String& parameter) const
    {
        const int index = animations.keys.IndexOf(parameter);
        return index >= 0 ? animations.GetValue(index) : nullptr;
    }

    Map<String, Animation*> animations;
    Animation* shortcuts[N] = {};
    const char* const (&names)[N];
};

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
