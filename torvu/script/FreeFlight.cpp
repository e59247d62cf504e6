#include "FreeFlight.h"

#include <algorithm>
#include <cmath>

namespace Torvu {

namespace {

using V3 = Halvex::Utils::Vector3t<float>;

// v turned by angle about the unit axis (Rodrigues).
V3 Turn(const V3& v, const V3& axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return v * c + axis.Cross(v) * s + axis * (axis.Dot(v) * (1 - c));
}

// How close to the up vector the view may turn: 5 degrees.
const float poleMargin = 0.0873f;

} // namespace

void Fly(CameraEditor::Values& camera, const FlightControls& controls, float seconds)
{
    V3 view = camera.target - camera.position;
    float distance = view.Length();
    const float upLength = camera.up.Length();
    if (!(distance > 1e-6f) || !std::isfinite(distance) || !(upLength > 1e-6f) || !std::isfinite(upLength)) {
        // A camera looking nowhere or with no up: nothing to fly along.
        return;
    }
    const V3 up = camera.up * (1 / upLength);
    V3 forward = view * (1 / distance);

    // Turning: about the up vector, then up or down, short of the poles.
    if (controls.yaw != 0) {
        forward = Turn(forward, up, controls.yaw);
    }
    if (controls.pitch != 0) {
        const float fromUp = std::acos(std::max(-1.0f, std::min(1.0f, forward.Dot(up))));
        const float wanted = std::max(poleMargin, std::min(3.14159265f - poleMargin, fromUp - controls.pitch));
        const V3 side = forward.Cross(up);
        if (side.Length() > 1e-6f) {
            forward = Turn(forward, side.Normalized(), fromUp - wanted);
        }
    }
    forward.Normalize();

    // Moving: the target comes along, so the speed stays the scene's.
    const float speed = std::max(distance, 1.0f) * 0.5f * (controls.fast ? 4.0f : 1.0f);
    V3 side = forward.Cross(up);
    if (side.Length() > 1e-6f) {
        side.Normalize();
    }
    const V3 step = (forward * controls.forward + side * controls.right + up * controls.rise) * (speed * seconds);
    camera.position = camera.position + step;
    camera.target = camera.position + forward * distance;
    camera.fov = std::max(5.0f, std::min(150.0f, camera.fov + controls.zoom));
}

} // namespace Torvu
