#pragma once

#include "AnimatedParameters.h"

namespace Halvex {
namespace Utils {
namespace SceneGraph {

class Node;

// A camera of the scene: animated lens parameters (owned) and the node whose
// world matrix places it (not owned; null when unattached). Owned by its scene.
class Camera : public Object {
public:
    enum Parameter { XFov, YFov, AspectRatio, ZNear, ZFar, ParameterCount };
    static const char* const parameterNames[ParameterCount];

    Camera() : parameters(parameterNames) {}

    void SetAnimation(const String& parameter, Animation* animation) { parameters.Set(parameter, animation); }
    void SetAnimation(const String& parameter, int count, const float* values)
    {
        SetAnimation(parameter, new Animation(count, values));
    }
    Animation* GetAnimation(const String& parameter) const { return parameters.Get(parameter); }

    Animation* GetXFov() const { return parameters.shortcuts[XFov]; }
    Animation* GetYFov() const { return parameters.shortcuts[YFov]; }
    Animation* GetAspectRatio() const { return parameters.shortcuts[AspectRatio]; }
    Animation* GetZNear() const { return parameters.shortcuts[ZNear]; }
    Animation* GetZFar() const { return parameters.shortcuts[ZFar]; }

    AnimatedParameters<ParameterCount> parameters;
    String name;
    String id;
    Node* node = nullptr;
};

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
