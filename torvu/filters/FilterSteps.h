#pragma once

// Steps the post-processing filters share.

#include "torvu/Framebuffer.h"
#include "torvu/Services.h"
#include "torvu/TimelineElementArray.h"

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

} // namespace Filters
} // namespace Torvu
