#pragma once

#include "torvu/loading/AssetPointer.h"
#include "torvu/render/Framebuffer.h"
#include "torvu/timeline/TimelineElementArray.h"

namespace Torvu {
namespace Filters {

// Renders its children twice - as colour, and through their custom pass as
// depth (red: 0 near to 1 far) - and blurs each pixel by its distance from
// the focus depth. Extra passes blur with the script's focus; the last uses
// the viewer's focus (0.5, moved with the keys U and J). Lives until the
// process ends.
class DepthOfField : public TimelineElementArray {
public:
    DepthOfField(int width, int height);
    ~DepthOfField() override;
    void Run(float time, float start, float end) override;

    Framebuffer* colorTarget;
    Framebuffer* depthTarget;
    Framebuffer* twin;
    ProgramPointer program;
    Halvex::Graphics::Parameter *pixelStep, *focusParameter, *tex, *depth;
    float stepX, stepY;
    int passes = 1;
    float focus = 0.5f;
    float finalFocus = 0.5f;

private:
    void Draw(Halvex::Graphics::Texture* image, float focusValue);
};

} // namespace Filters
} // namespace Torvu
