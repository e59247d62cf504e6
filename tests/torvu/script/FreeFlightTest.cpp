/*
 * Checks how Fly changes a camera in place from one set of controls and a time in seconds. The
 * table starts each case from the same camera and compares position, target, up and field of view
 * afterwards. The second test passes cameras whose view or up direction cannot be worked out and
 * expects them back unmoved.
 */
#include "torvu/script/FreeFlight.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Torvu;
using V3 = Halvex::Utils::Vector3t<float>;

namespace {

// Ten units from its target, looking along +y with +z up.
CameraEditor::Values Camera()
{
    CameraEditor::Values c;
    c.position = V3(0, 0, 0);
    c.target = V3(0, 10, 0);
    c.up = V3(0, 0, 1);
    c.fov = 45;
    return c;
}

// The six numbers are signed: positive yaw turns left, positive pitch looks up and negative zoom
// narrows the field of view.
FlightControls Controls(float forward, float right, float rise, float yaw, float pitch, float zoom, bool fast)
{
    FlightControls c;
    c.forward = forward;
    c.right = right;
    c.rise = rise;
    c.yaw = yaw;
    c.pitch = pitch;
    c.zoom = zoom;
    c.fast = fast;
    return c;
}

void ExpectNear(const V3& a, const V3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

} // namespace

TEST(FreeFlight, ControlsMoveAndTurnTheCameraAtTheScenesScale)
{
    const float quarter = 1.5707963f;
    // 5 degrees short of straight up, ten units away.
    const V3 nearPole(0, 10 * std::sin(0.0873f), 10 * std::cos(0.0873f));
    // Speed follows the distance to the target: ten units give 5 a second, and fast multiplies
    // that by four, so 0.5 seconds backward covers 5 * 4 * 0.5 = 10. Moving carries the target
    // along; turning swings it round a fixed position.
    struct Case {
        const char* what;
        FlightControls controls;
        float seconds;
        V3 position, target;
        float fov;
    } cases[] = {
        {"nothing held", Controls(0, 0, 0, 0, 0, 0, false), 1, V3(0, 0, 0), V3(0, 10, 0), 45},
        {"forward: half the distance a second", Controls(1, 0, 0, 0, 0, 0, false), 1, V3(0, 5, 0), V3(0, 15, 0), 45},
        {"backward, fast", Controls(-1, 0, 0, 0, 0, 0, true), 0.5f, V3(0, -10, 0), V3(0, 0, 0), 45},
        {"right is +x looking along +y", Controls(0, 1, 0, 0, 0, 0, false), 1, V3(5, 0, 0), V3(5, 10, 0), 45},
        {"rise follows up", Controls(0, 0, 1, 0, 0, 0, false), 2, V3(0, 0, 10), V3(0, 10, 10), 45},
        {"a quarter turn left", Controls(0, 0, 0, quarter, 0, 0, false), 1, V3(0, 0, 0), V3(-10, 0, 0), 45},
        {"looking up", Controls(0, 0, 0, 0, quarter / 2, 0, false), 1, V3(0, 0, 0), V3(0, 7.0711f, 7.0711f), 45},
        {"looking past the pole stops short of it", Controls(0, 0, 0, 0, 3, 0, false), 1, V3(0, 0, 0), nearPole, 45},
        {"zoom in", Controls(0, 0, 0, 0, 0, -15, false), 1, V3(0, 0, 0), V3(0, 10, 0), 30},
        {"zoom stops at 5 degrees", Controls(0, 0, 0, 0, 0, -100, false), 1, V3(0, 0, 0), V3(0, 10, 0), 5},
        {"and at 150", Controls(0, 0, 0, 0, 0, 200, false), 1, V3(0, 0, 0), V3(0, 10, 0), 150},
    };
    for (const Case& c : cases) {
        CameraEditor::Values camera = Camera();
        Fly(camera, c.controls, c.seconds);
        ExpectNear(camera.position, c.position, c.what);
        ExpectNear(camera.target, c.target, c.what);
        ExpectNear(camera.up, V3(0, 0, 1), c.what);
        EXPECT_FLOAT_EQ(camera.fov, c.fov) << c.what;
    }
}

TEST(FreeFlight, ACameraWithNoViewOrNoUpStaysWhereItIs)
{
    CameraEditor::Values onTarget = Camera();
    onTarget.target = onTarget.position;
    CameraEditor::Values noUp = Camera();
    noUp.up = V3(0, 0, 0);
    CameraEditor::Values lost = Camera();
    lost.target = V3(NAN, 0, 0);
    for (CameraEditor::Values camera : {onTarget, noUp, lost}) {
        const CameraEditor::Values before = camera;
        // Each control is non-zero, so an unchanged position and field of view show that zooming
        // is skipped along with the movement.
        Fly(camera, Controls(1, 1, 1, 1, 1, 10, false), 1);
        EXPECT_TRUE(camera.position == before.position);
        EXPECT_EQ(camera.fov, before.fov);
    }
}
