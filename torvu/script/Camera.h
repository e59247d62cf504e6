#pragma once

#include "CameraEditor.h"
#include "torvu/timeline/TimelineElementArray.h"

namespace Torvu {

// The script's `camera` element: runs its children (the variables that move
// the camera), then loads the camera into the shared Transform, so the
// layers after it in the frame see that view.
class Camera : public TimelineElementArray {
public:
    explicit Camera(CameraEditor* editor) : editor(editor) {}
    void Run(float time, float start, float end) override
    {
        TimelineElementArray::Run(time, start, end);
        editor->ApplyCamera();
    }

    CameraEditor* editor;
};

} // namespace Torvu
