/*
 * Draws the children into target, then blurs back and forth between target and twin, leaving the
 * last blur for whatever was bound before Run.
 */
#include "Blur.h"

#include "FilterSteps.h"
#include "torvu/render/Blitter.h"

namespace Torvu {
namespace Filters {

Blur::Blur(int width, int height)
    : target(Services::Current()->GetBlitter()->GetFramebuffer(width, height)),
      twin(new Framebuffer(false, width, height)), stepX(1.0f / width), stepY(1.0f / height)
{
}

Blur::~Blur() { delete twin; }

void Blur::Run(float time, float start, float end)
{
    if (factor < 0.1f) {
        TimelineElementArray::Run(time, start, end);
        return;
    }
    Blitter* blitter = Services::Current()->GetBlitter();
    RenderInto(target, this, time, start, end);
    Framebuffer* image = target;
    Framebuffer* other = twin;
    // With passes = 3 this loops twice and the last pass makes the third blur; with 1 or less only
    // the last pass runs.
    for (int i = 0; i < passes - 1; ++i) {
        PassInPlace(image, other, [&](Halvex::Graphics::Texture* t) { blitter->BlitBlur(t, factor * stepX, factor * stepY); });
    }
    DrawLastPass(other, [&] { blitter->BlitBlur(image->GetTexture(), factor * stepX, factor * stepY); });
}

} // namespace Filters
} // namespace Torvu
