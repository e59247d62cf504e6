/*
 * Defines the parameter names by which lights and cameras look up their animations.
 */
#include "Camera.h"
#include "Light.h"

namespace Halvex {
namespace Utils {
namespace SceneGraph {

// Indexed by Light::Parameter: adding or moving a name here needs the same change in the enum, or
// getters return another parameter's animation.
const char* const Light::parameterNames[ParameterCount] = {"color",
                                                           "constant_attenuation",
                                                           "linear_attenuation",
                                                           "quadratic_attenuation",
                                                           "falloff_angle",
                                                           "falloff_exponent"};

const char* const Camera::parameterNames[ParameterCount] = {"xfov", "yfov", "aspect_ratio", "znear", "zfar"};

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
