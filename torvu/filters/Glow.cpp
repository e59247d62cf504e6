/*
 * Run renders the child elements into sceneTarget, blurs that picture into glowTarget, repeats the
 * blur in place with the twin's help, and draws the scene with the last blur on top. The three
 * framebuffers belong to the object from construction to destruction.
 */
#include "Glow.h"

#include "FilterSteps.h"
#include "torvu/render/Blitter.h"
#include "halvex/render/State.h"

namespace Torvu {
namespace Filters {

Glow::Glow(int width, int height, int targetWidth, int targetHeight)
    : glowTarget(new Framebuffer(false, width, height)), sceneTarget(new Framebuffer(true, targetWidth, targetHeight)),
      twin(new Framebuffer(false, width, height)), stepX(1.0f / width), stepY(1.0f / height)
{
}

Glow::~Glow()
{
    delete twin;
    delete sceneTarget;
    delete glowTarget;
}

void Glow::Run(float time, float start, float end)
{
    Services* services = Services::Current();
    Blitter* blitter = services->GetBlitter();
    RenderInto(sceneTarget, this, time, start, end);
    // The first pass reads the scene; the others blur the glow further (at least one pass).
    Framebuffer* glow = glowTarget;
    Framebuffer* other = twin;
    glow->Bind();
    blitter->BlitGlow(sceneTarget->GetTexture(), stepX, stepY, 1.0f);
    glow->Unbind();
    // With passes at 4 this loop runs twice; the capture above and the final draw are the other
    // two blurs, and gamma enters only in that final draw.
    for (int i = 0; i < passes - 2; ++i) {
        PassInPlace(glow, other, [&](Halvex::Graphics::Texture* t) { blitter->BlitGlow(t, stepX, stepY, 1.0f); });
    }
    DrawPictureWithGlow(sceneTarget->GetTexture(), other,
                        [&] { blitter->BlitGlow(glow->GetTexture(), stepX, stepY, gamma); });
}

} // namespace Filters
} // namespace Torvu
