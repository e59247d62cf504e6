/*
 * Runs the children twice, into colorTarget and then into depthTarget, and feeds both images to a
 * shader through Draw. The passes swap the colour image between colorTarget and twin, while the
 * depth image is drawn once per Run and read by each pass.
 */
#include "DepthOfField.h"

#include "FilterSteps.h"
#include "torvu/render/Blitter.h"

#include <cstdio>

namespace Torvu {
namespace Filters {

namespace {

const int focusFartherKey = 85;  // U
const int focusNearerKey = 74;   // J

} // namespace

DepthOfField::DepthOfField(int width, int height)
    : colorTarget(Services::Current()->GetBlitter()->GetFramebuffer(width, height)),
      depthTarget(new Framebuffer(true, width, height)), twin(new Framebuffer(false, width, height)),
      stepX(1.0f / width), stepY(1.0f / height)
{
    Halvex::Graphics::Program* p = program.Load("Shaders/DepthOfField.cg");
    pixelStep = p->GetParameter("PixelStep");
    focusParameter = p->GetParameter("Focus");
    tex = p->GetParameter("Tex");
    depth = p->GetParameter("Depth");
}

DepthOfField::~DepthOfField()
{
    // colorTarget came from the blitter's GetFramebuffer, so it is not deleted here.
    delete twin;
    delete depthTarget;
}

// Draws into the target the caller has bound, which must not be the one holding image. Run must
// have filled depthTarget first.
void DepthOfField::Draw(Halvex::Graphics::Texture* image, float focusValue)
{
    Services* services = Services::Current();
    Blitter* blitter = services->GetBlitter();
    services->GetDevice()->SetProgram(program.Get());
    const float step[2] = {stepX, stepY};
    pixelStep->SetFloat2(1, step);
    focusParameter->SetFloat(1, &focusValue);
    tex->SetSampler(image, blitter->GetClampSampler());
    depth->SetSampler(depthTarget->GetTexture(), blitter->GetClampSampler());
    blitter->DrawQuad("depth of field");
}

void DepthOfField::Run(float time, float start, float end)
{
    Services* services = Services::Current();
    RenderInto(colorTarget, this, time, start, end);
    depthTarget->Bind();
    services->GetDevice()->Clear(7, 0, 0, 0, 0, 1.0f, 0);
    TimelineElementArray::RunCustom(time, start, end);
    depthTarget->Unbind();

    Framebuffer* image = colorTarget;
    Framebuffer* other = twin;
    for (int i = 0; i < passes - 1; ++i) {
        PassInPlace(image, other, [&](Halvex::Graphics::Texture* t) { Draw(t, focus); });
    }
    // Scaling by the frame delta ties the focus speed to time, not frame count: a delta of 0.5
    // moves it by 0.1. This comes before the last pass so a key press shows in the same frame.
    const float delta = services->GetFrameDelta();
    if (services->IsKeyDown(focusFartherKey)) {
        finalFocus += delta * 0.2f;
        std::printf("Focus: %f\n", finalFocus);
    }
    if (services->IsKeyDown(focusNearerKey)) {
        finalFocus -= delta * 0.2f;
        std::printf("Focus: %f\n", finalFocus);
    }
    DrawLastPass(other, [&] { Draw(image->GetTexture(), finalFocus); });
}

} // namespace Filters
} // namespace Torvu
