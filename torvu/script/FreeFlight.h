#pragma once

#include "CameraEditor.h"

namespace Torvu {

// What the author holds and moves while flying the camera by hand, for one
// frame: each direction -1 to 1, turns in radians, the lens change in degrees.
struct FlightControls {
    float forward = 0;  // along the view
    float right = 0;    // across it
    float rise = 0;     // along the camera's up
    float yaw = 0;      // positive turns left, about the up vector
    float pitch = 0;    // positive looks up
    float zoom = 0;     // added to the field of view
    bool fast = false;  // four times the speed
};

// Flies a camera by the controls held for `seconds`. The speed follows the
// scene's scale: half the distance to the target a second, so a camera a few
// units from a ball and one kilometres over the sea both cross their view in
// a few seconds. Moving carries the target along; turning keeps its distance;
// the view never turns onto the up vector (no flip over the pole); the up
// vector and the clip planes stay as they are; the field of view stays within
// 5 to 150 degrees.
void Fly(CameraEditor::Values& camera, const FlightControls& controls, float seconds);

} // namespace Torvu
