// The overlays, in sections: base, target, image, fill, drawer.

#include "Blitter.h"
#include "LayerUtils.h"
#include "OverlayFill.h"
#include "OverlayImage.h"
#include "OverlayImageDrawer.h"
#include "OverlayTarget.h"
#include "Services.h"
#include "halvex/utils/State.h"

#include <cmath>

namespace Torvu {

// ---------------------------------------------------------------- base

Overlay::Overlay()
{
    // The default size is the whole script viewport, the same space Composite measures positions
    // in, so a positioned overlay with no size of its own is as large as that space.
    const Halvex::Utils::Vector2t<int> space = Services::Current()->GetScriptViewportSize();
    size[0] = float(space.x);
    size[1] = float(space.y);
}

float Overlay::FadedAlpha(float time, float start, float end) const
{
    return fadeMode == FadeNone ? alpha : alpha * FadeFactor(fadeMode, time, start, end);
}

void Overlay::BeginBlend() const
{
    if (blendMode != BlendNone) {
        int source, destination;
        GetBlendOperands(blendMode, &source, &destination);
        Services::Current()->GetState()->EnableBlending(source, destination, source, destination);
    }
}

void Overlay::EndBlend() const
{
    // Tests blendMode just as BeginBlend does, so the mode must not change between the two calls,
    // or blending could be left on.
    if (blendMode != BlendNone) {
        Services::Current()->GetState()->DisableBlending();
    }
}

bool Overlay::Invisible(float opacity, float strength) const
{
    // The limit is half of one 8-bit colour step, about 0.00196: opacity 0.01 at strength 0.1
    // gives 0.001 and counts as invisible. Other blend modes answer false however low the opacity
    // is. The absolute value keeps a strongly negative opacity visible.
    const bool weighed = blendMode == BlendAdd || blendMode == BlendReplace;
    return weighed && std::fabs(opacity) * strength < 0.5f / 255.0f;
}

void Overlay::Composite(Halvex::Graphics::Texture* texture, float opacity)
{
    Services* services = Services::Current();
    BeginBlend();
    if (positioned) {
        const Halvex::Utils::Vector2t<int> space = services->GetScriptViewportSize();
        services->GetBlitter()->BlitPositioned(texture, opacity, position[0], position[1], size[0], size[1],
                                               float(space.x), float(space.y));
    } else {
        services->GetBlitter()->Blit(texture, opacity);
    }
    EndBlend();
}

// ---------------------------------------------------------------- target

OverlayTarget::OverlayTarget(int width, int height) : target(new Framebuffer(true, width, height))
{
    // Replaces the script viewport size set by the base, so a positioned target takes its own
    // pixel size as its size in script units.
    size[0] = float(width);
    size[1] = float(height);
}

OverlayTarget::~OverlayTarget() { delete target; }

void OverlayTarget::Run(float time, float start, float end)
{
    // The children draw into the target, which is cleared first so that they do not start on the
    // last frame's picture. It is unbound before Composite, which reads its texture and must not
    // draw into it at the same time. The plain alpha is used; fadeMode plays no part.
    target->Bind();
    Services::Current()->GetDevice()->Clear(7, 0, 0, 0, 0, 1.0f, 0);
    TimelineElementArray::Run(time, start, end);
    target->Unbind();
    Composite(target->GetTexture(), alpha);
}

// ---------------------------------------------------------------- image

void OverlayImage::Run(float time, float start, float end)
{
    const float a = FadedAlpha(time, start, end);
    if (!Invisible(a, 1.0f)) {
        Composite(image.Get(), a);
    }
}

// ---------------------------------------------------------------- fill

void OverlayFill::Run(float time, float start, float end)
{
    Services* services = Services::Current();
    const float a = FadedAlpha(time, start, end);
    // The strongest channel decides, so a fill is left out only when even that one stays below the
    // limit: 0.5 at opacity 0.002 gives 0.001.
    if (Invisible(a, std::fmax(std::fabs(color[0]), std::fmax(std::fabs(color[1]), std::fabs(color[2]))))) {
        return;
    }
    BeginBlend();
    if (positioned) {
        const Halvex::Utils::Vector2t<int> space = services->GetScriptViewportSize();
        services->GetBlitter()->FillPositioned(color[0], color[1], color[2], a, position[0], position[1], size[0],
                                               size[1], float(space.x), float(space.y));
    } else {
        services->GetBlitter()->Fill(color[0], color[1], color[2], a);
    }
    EndBlend();
}

// ---------------------------------------------------------------- drawer

OverlayImageDrawer::OverlayImageDrawer()
{
    // The parameters are looked up once here and kept, so Run only has to set their values.
    Halvex::Graphics::Program* p = program.Load("Shaders/BlitDrawer.cg");
    imageParameter = p->GetParameter("Image");
    pathParameter = p->GetParameter("Path");
    timeParameter = p->GetParameter("Time");
    interleavedParameter = p->GetParameter("Interleaved");
    alphaParameter = p->GetParameter("Alpha");
}

void OverlayImageDrawer::Run(float time, float start, float end)
{
    Services* services = Services::Current();
    services->GetDevice()->SetProgram(program.Get());
    imageParameter->SetSampler(image.Get());
    if (path.Get()) {
        pathParameter->SetSampler(path.Get());
    }
    // noPath is a field of its own and is passed on as it is; Run does not work it out from path.
    interleavedParameter->SetBool(1, &noPath);
    timeParameter->SetFloat(1, &time);
    alphaParameter->SetFloat(1, &alpha);
    services->GetBlitter()->DrawQuad("image drawer");
}

} // namespace Torvu
