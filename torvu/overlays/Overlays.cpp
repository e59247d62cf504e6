// The overlays, in sections: base, target, image, fill, drawer.

#include "OverlayFill.h"
#include "OverlayImage.h"
#include "OverlayImageDrawer.h"
#include "OverlayTarget.h"
#include "torvu/render/Blitter.h"
#include "torvu/render/LayerUtils.h"
#include "torvu/services/Services.h"
#include "halvex/assets/Bitmap2D.h"
#include "halvex/assets/Proxy.h"
#include "halvex/render/State.h"

#include <algorithm>
#include <cmath>

namespace Torvu {

// ---------------------------------------------------------------- base

Overlay::Overlay()
{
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
    if (blendMode != BlendNone) {
        Services::Current()->GetState()->DisableBlending();
    }
}

bool Overlay::Invisible(float opacity, float strength) const
{
    switch (blendMode) {
    case BlendAdd:
        // Adds opacity times what is drawn: small enough, it adds nothing.
        return std::fabs(opacity) * strength < 0.5f / 255.0f;
    case BlendReplace:
        // Moves the picture towards what is drawn by opacity times their
        // difference, which depends on the picture: a black fill over a
        // bright sea at 1 % still darkens it by more than two levels. Only
        // no opacity at all leaves every picture as it was.
        return opacity == 0;
    default:
        // Multiply and subtract do not weigh by opacity; none draws with
        // whatever blending is active.
        return false;
    }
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
    size[0] = float(width);
    size[1] = float(height);
}

OverlayTarget::~OverlayTarget() { delete target; }

void OverlayTarget::Run(float time, float start, float end)
{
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
    // The alpha channel is drawn too (opacity itself), and counts inside a target.
    const float strength = std::fmax(std::fmax(std::fabs(color[0]), std::fabs(color[1])),
                                     std::fmax(std::fabs(color[2]), std::fabs(a)));
    if (Invisible(a, strength)) {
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
    Halvex::Graphics::Program* p = program.Load("Shaders/BlitDrawer.cg");
    imageParameter = p->GetParameter("Image");
    pathParameter = p->GetParameter("Path");
    timeParameter = p->GetParameter("Time");
    interleavedParameter = p->GetParameter("Interleaved");
    alphaParameter = p->GetParameter("Alpha");
}

OverlayImageDrawer::~OverlayImageDrawer()
{
    if (content) {
        content->Release();
    }
}

void OverlayImageDrawer::FindContent(Halvex::Utils::Assets::Proxy* proxy, const Halvex::Utils::String& desc)
{
    // A cube (faces "x_*" or "a#b#c#d#e#f") or a texture given level by
    // level ("a;b") is no one bitmap; it is drawn whole.
    Halvex::Graphics::Texture* texture = image.Get();
    if (!texture || texture->GetType() != Halvex::Graphics::TextureType2D || desc.IndexOf(';', 0) >= 0) {
        return;
    }
    // The texture's loader has just read this bitmap; the proxy still holds it.
    Halvex::Utils::Assets::Bitmap2D* bitmap = proxy->LoadBitmap2D(desc, this);
    if (bitmap->GetPixelFormat() != Halvex::Graphics::PixelFormatR8G8B8A8) {
        return;
    }
    const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
    const unsigned char* pixels = bitmap->GetData();
    int left = width, right = -1, bottom = height, top = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixels[(size_t(y) * width + x) * 4 + 3]) {
                left = std::min(left, x), right = std::max(right, x);
                bottom = std::min(bottom, y), top = std::max(top, y);
            }
        }
    }
    // A picture that fills most of its image gains nothing.
    if (right < 0 || double(right - left + 1) * (top - bottom + 1) > 0.75 * double(width) * height) {
        return;
    }
    // Rows come bottom first, as the screen quad's v runs upwards; a texel
    // more on each side covers what linear filtering spreads.
    const float u0 = std::max(0, left - 1) / float(width), u1 = std::min(width, right + 2) / float(width);
    const float v0 = std::max(0, bottom - 1) / float(height), v1 = std::min(height, top + 2) / float(height);
    content = new Halvex::Utils::GeoStream(Services::Current()->GetDevice(), 6);
    Blitter::SetQuadPart(content, u0, v0, u1, v1);
}

void OverlayImageDrawer::Run(float time, float start, float end)
{
    Services* services = Services::Current();
    services->GetDevice()->SetProgram(program.Get());
    imageParameter->SetSampler(image.Get());
    if (path.Get()) {
        pathParameter->SetSampler(path.Get());
    }
    interleavedParameter->SetBool(1, &noPath);
    timeParameter->SetFloat(1, &time);
    alphaParameter->SetFloat(1, &alpha);
    // Weighted by the source's alpha, the transparent rest changes nothing.
    const Halvex::Graphics::BlendStateDesc& blending = services->GetState()->GetBlending();
    const bool byAlpha = blending.enable && blending.sourceColor == Halvex::Graphics::BlendOperandSourceAlpha &&
                         (blending.destinationColor == Halvex::Graphics::BlendOperandOne ||
                          blending.destinationColor == Halvex::Graphics::BlendOperandOneMinusSourceAlpha);
    services->GetBlitter()->DrawQuad("image drawer", byAlpha ? content : nullptr);
}

} // namespace Torvu
