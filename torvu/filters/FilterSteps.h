// torvu/filters/: the post-processing filters (blend, blur, radial blur, glow,
// motion blur, depth of field), each a timeline element over the layers before
// it, and the steps they share. Above render/.
#pragma once

#include "torvu/render/Blitter.h"
#include "torvu/render/Framebuffer.h"
#include "torvu/services/Services.h"
#include "torvu/timeline/TimelineElementArray.h"
#include "halvex/render/State.h"

#include <utility>

namespace Torvu {
namespace Filters {

// Renders the children into target: bind, clear everything, run, unbind.
inline void RenderInto(Framebuffer* target, TimelineElementArray* children, float time, float start, float end)
{
    target->Bind();
    Services::Current()->GetDevice()->Clear(7, 0, 0, 0, 0, 1.0f, 0);
    children->TimelineElementArray::Run(time, start, end);
    target->Unbind();
}

// A pass that reads an image and writes its processed copy. Reading and
// writing one texture in the same draw is undefined (and on a threaded
// rasteriser not even repeatable), so each buffer that is processed in place
// has a twin: a pass draws into the twin, and the two trade places.
template <class Draw> void PassInPlace(Framebuffer*& buffer, Framebuffer*& twin, Draw draw)
{
    twin->Bind();
    draw(buffer->GetTexture());
    twin->Unbind();
    std::swap(buffer, twin);
}

// A filter's last pass draws into the target bound before the filter, most
// often the screen, which can hold many times the pixels of the filter's own
// buffers. Those buffers carry all the detail there is, so when the target is
// more than twice their size the pass runs at their size into spare, a free
// buffer of theirs, and one plain blit spreads it over the target: on a
// software rasteriser a pass costs by the pixel and by the lookup, and a
// blit's single lookup is the cheapest pass there is. The target's blending
// applies to the blit, as it would have to the pass.
template <class Draw> void DrawLastPass(Framebuffer* spare, Draw draw)
{
    Services* services = Services::Current();
    int x, y, width, height;
    services->GetDevice()->GetViewport(&x, &y, &width, &height);
    if (double(width) * height <= 2.0 * spare->GetWidth() * spare->GetHeight()) {
        draw();
        return;
    }
    Halvex::Utils::State* state = services->GetState();
    const Halvex::Graphics::BlendStateDesc blending = state->GetBlending();
    state->DisableBlending();
    spare->Bind();
    draw();
    spare->Unbind();
    state->SetBlending(blending);
    services->GetBlitter()->Blit(spare->GetTexture(), 1.0f);
}

// The end of a glow: the picture copied into the target, then the glow
// added. Where the last pass would run at the glow's size (above) and the
// target is not blended, the glow's pass goes to spare and one pass copies
// the picture with the glow added: a full-size pass fewer.
template <class Draw> void DrawPictureWithGlow(Halvex::Graphics::Texture* picture, Framebuffer* spare, Draw glow)
{
    Services* services = Services::Current();
    Blitter* blitter = services->GetBlitter();
    Halvex::Utils::State* state = services->GetState();
    int x, y, width, height;
    services->GetDevice()->GetViewport(&x, &y, &width, &height);
    if (!state->GetBlending().enable && double(width) * height > 2.0 * spare->GetWidth() * spare->GetHeight()) {
        spare->Bind();
        glow();
        spare->Unbind();
        blitter->BlitAdded(picture, spare->GetTexture());
        return;
    }
    blitter->Blit(picture, 1.0f);
    state->EnableBlending(Halvex::Graphics::BlendOperandOne, Halvex::Graphics::BlendOperandOne);
    DrawLastPass(spare, glow);
    state->DisableBlending();
}

} // namespace Filters
} // namespace Torvu
