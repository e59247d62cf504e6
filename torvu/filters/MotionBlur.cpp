/*
 * Run renders the children, blurs the picture into a small texture, lays older snapshots over it
 * and draws the sharp picture with that sum as its glow. At intervals the sum itself is blurred
 * into the ring, so a snapshot carries traces of those before it. Ring position and capture time
 * are static, while the ring's textures belong to each object.
 */
#include "MotionBlur.h"

#include "FilterSteps.h"
#include "torvu/render/Blitter.h"
#include "halvex/render/State.h"

#include <cmath>

namespace Torvu {
namespace Filters {

int MotionBlur::ringIndex = 0;
// Starting at -1 makes a first run at show time 0 capture at once, since the distance of 1 second
// exceeds the interval.
float MotionBlur::lastCaptureTime = -1;

MotionBlur::MotionBlur(int width, int height)
    : sceneTarget(Services::Current()->GetBlitter()->GetFramebuffer(width, height))
{
    for (Framebuffer*& f : history) {
        f = new Framebuffer(false, historySize, historySize);
    }
}

MotionBlur::~MotionBlur()
{
    // Only the history textures are deleted; sceneTarget was obtained from the blitter.
    for (Framebuffer* f : history) {
        delete f;
    }
}

void MotionBlur::Run(float time, float start, float end)
{
    using namespace Halvex::Graphics;
    const float q = 1.0f / historySize;
    Services* services = Services::Current();
    Blitter* blitter = services->GetBlitter();
    Halvex::Utils::State* state = services->GetState();
    auto glow = [&](Texture* t) { blitter->BlitGlow(t, q, q, 1.0f); };

    RenderInto(sceneTarget, this, time, start, end);
    history[4]->Bind();
    glow(sceneTarget->GetTexture());
    history[4]->Unbind();
    for (int i = 0; i < 2; ++i) {
        PassInPlace(history[4], history[6], glow);
    }

    history[5]->Bind();
    blitter->Blit(history[4]->GetTexture(), 1.0f);
    state->EnableBlending(BlendOperandSourceAlpha, BlendOperandOne, BlendOperandSourceAlpha,
                          BlendOperandOneMinusSourceAlpha);
    const float delta = services->GetFrameDelta();
    int j = ringIndex;
    for (int k = 1; k <= 3; ++k) {
        // With a frame delta of 0.02 the three weights are about 0.70, 0.35 and 0.23; a longer
        // frame lowers them all.
        blitter->Blit(history[j]->GetTexture(), (0.33f - delta) / (k * 0.44f));
        j = (j + 1) % 4;
    }
    state->DisableBlending();
    history[5]->Unbind();

    // Snapshots follow the show's clock, so a capture made at any speed
    // gives the same trail as the show played live.
    const float now = services->GetTime();
    // The absolute difference also lets a capture happen after the show's clock jumps backwards.
    if (std::fabs(now - lastCaptureTime) > 0.033333335f) {
        history[ringIndex]->Bind();
        glow(history[5]->GetTexture());
        history[ringIndex]->Unbind();
        for (int i = 0; i < 3; ++i) {
            PassInPlace(history[ringIndex], history[6], glow);
        }
        ringIndex = (ringIndex + 1) % 4;
        lastCaptureTime = now;
    }

    // The trail's twin is free again after the passes above.
    DrawPictureWithGlow(sceneTarget->GetTexture(), history[6],
                        [&] { blitter->BlitGlow(history[5]->GetTexture(), q, q, 10.0f); });
}

} // namespace Filters
} // namespace Torvu
