/*
 * Pairs a light type with a table of animations reached in two ways. SetAnimation and GetAnimation
 * go through the table by parameter name, while the getters read its shortcuts by enum index. Both
 * routes depend on the names the constructor hands to the table.
 */
#pragma once

#include "AnimatedParameters.h"

namespace Halvex {
namespace Utils {
namespace SceneGraph {

// A light of the scene with its animated parameters (owned). Placed by the
// nodes that list it; owned by its scene.
class Light : public Object {
public:
    enum Type { TypeAmbient = 0, TypeOmni = 1, TypeSpot = 2, TypeDirectional = 3 };
    // Keep this in step with parameterNames: a getter's index must stand for the name at the same
    // place, so FalloffAngle, 4, goes with "falloff_angle". ParameterCount stays last because it
    // sizes the arrays.
    enum Parameter { Color, ConstantAttenuation, LinearAttenuation, QuadraticAttenuation, FalloffAngle,
                     FalloffExponent, ParameterCount };
    static const char* const parameterNames[ParameterCount];

    explicit Light(int type = TypeOmni) : parameters(parameterNames), type(type) {}

    void SetAnimation(const String& parameter, Animation* animation) { parameters.Set(parameter, animation); }
    void SetAnimation(const String& parameter, int count, const float* values)
    {
        // The new Animation passes to the table, which owns it.
        SetAnimation(parameter, new Animation(count, values));
    }
    Animation* GetAnimation(const String& parameter) const { return parameters.Get(parameter); }

    Animation* GetColor() const { return parameters.shortcuts[Color]; }
    Animation* GetConstantAttenuation() const { return parameters.shortcuts[ConstantAttenuation]; }
    Animation* GetLinearAttenuation() const { return parameters.shortcuts[LinearAttenuation]; }
    Animation* GetQuadraticAttenuation() const { return parameters.shortcuts[QuadraticAttenuation]; }
    Animation* GetFalloffAngle() const { return parameters.shortcuts[FalloffAngle]; }
    Animation* GetFalloffExponent() const { return parameters.shortcuts[FalloffExponent]; }

    AnimatedParameters<ParameterCount> parameters;
    String name;
    String id;
    int32_t type;
};

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
