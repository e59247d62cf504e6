#pragma once

#include "torvu/gui/Widget.h"
#include "halvex/utils/Vector3t.h"

namespace Torvu {

class DemoScript;

// The script camera: position, target, up, field of view, aspect and clip
// planes, bound to script variables ("position", "target", "up", "fov",
// "aspect", "nearz", "farz" and "perspective.x" to ".w" for the last four),
// so the script animates it like any other value. ApplyCamera loads the live
// values into the shared Transform and keeps them as the applied camera.
// Made once by the script builder; lives until the process ends.
class CameraEditor : public GUI::Widget {
public:
    explicit CameraEditor(DemoScript* script);

    void Update() override {}
    void ApplyCamera();

    const Halvex::Utils::Vector3t<float>& GetAppliedPosition() const { return applied.position; }
    const Halvex::Utils::Vector3t<float>& GetAppliedTarget() const { return applied.target; }
    const Halvex::Utils::Vector3t<float>& GetAppliedUp() const { return applied.up; }

    struct Values {
        Halvex::Utils::Vector3t<float> position{0, 0, 0};
        Halvex::Utils::Vector3t<float> target{0, -1, 0};
        Halvex::Utils::Vector3t<float> up{0, 0, 1};
        float fov = 45.0f;
        float aspect = 1.6f;
        float nearz = 1.0f;
        float farz = 10000.0f;
    };

    bool live = true;
    bool visible = true;
    Values values;
    Values applied;
};

} // namespace Torvu
