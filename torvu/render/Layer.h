// torvu/render/: layers, the effects' base, and what they draw with:
// framebuffers, the full-screen blitter, billboards, the scene and camera
// helpers. Above loading/.
#pragma once

#include "torvu/timeline/TimelineElementArray.h"

namespace Torvu {

// An effect: a timeline element that draws. Made by the program entry before
// any device exists (constructors touch no device and load nothing),
// registered by name, loaded on its first reference in the script and warmed
// up once; lives until the process ends. Run does not run the children the
// script gave it; an effect that wants those variables applied runs them.
class Layer : public TimelineElementArray {
public:
    void Run(float time, float start, float end) override = 0;
    // Loads shaders, meshes, scenes and textures; everything Run needs.
    virtual void Load() {}
};

} // namespace Torvu
