/*
 * Run renders the children into target, smears the picture in place for all passes but the last,
 * and lets the last one draw the result. Both framebuffers are owned here.
 */
#include "RadialBlur.h"

#include "FilterSteps.h"
#include "torvu/render/Blitter.h"

namespace Torvu {
namespace Filters {

RadialBlur::RadialBlur(int width, int height)
    : target(new Framebuffer(true, width, height)), twin(new Framebuffer(false, width, height))
{
}

RadialBlur::~RadialBlur()
{
    delete twin;
    delete target;
}

namespace {

float Fourth(float x) { return x * (x * (x * x)); }

} // namespace

void RadialBlur::Run(float time, float start, float end)
{
    Blitter* blitter = Services::Current()->GetBlitter();
    RenderInto(target, this, time, start, end);
    float cc = c, zz = z;
    Framebuffer* image = target;
    Framebuffer* other = twin;
    for (int i = 0; i < passes - 1; ++i) {
        PassInPlace(image, other, [&](Halvex::Graphics::Texture* t) { blitter->BlitRadialBlur(t, cc, zz, offset[0], offset[1]); });
        // The local copies grow while the fields keep their values for the next frame: 1.04
        // becomes about 1.170, and 0.96 about 0.849.
        zz = Fourth(zz);
        cc = Fourth(cc);
    }
    DrawLastPass(other, [&] { blitter->BlitRadialBlur(image->GetTexture(), cc, zz, offset[0], offset[1]); });
}

} // namespace Filters
} // namespace Torvu
