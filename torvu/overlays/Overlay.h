// torvu/overlays/: the 2D overlays laid over the layers: fills, images, image
// drawers and the target they draw into. Above render/.
#pragma once

#include "torvu/timeline/TimelineElementArray.h"

namespace Halvex {
namespace Graphics {
class Texture;
}
} // namespace Halvex

namespace Torvu {

// The base of the 2D overlays: a rectangle in the script's overlay space (the
// script viewport), an opacity, a fade over the enclosing time window and a
// blend mode (numbers as in LayerUtils.h). The float fields are bindable, so
// the script moves and fades overlays. A bare overlay only runs its children.
// Built with the script; lives until the process ends.
class Overlay : public TimelineElementArray {
public:
    Overlay();

    float position[2] = {0, 0};
    float size[2];
    float alpha = 1.0f;
    bool positioned = false;
    int fadeMode = 0;
    int blendMode = 0;

protected:
    // alpha times the fade factor of the window.
    float FadedAlpha(float time, float start, float end) const;
    // Draws a texture as the overlay's rectangle (or the whole target) with the blend mode.
    void Composite(Halvex::Graphics::Texture* texture, float opacity);
    // Switches blending on for the blend mode (none leaves it as it is), and off again.
    void BeginBlend() const;
    void EndBlend() const;
    // True when drawing would change no pixel of any picture by as much as
    // half a level: adding at an opacity whose product with the brightest
    // channel drawn (`strength`) is that small, or alpha-blending at no
    // opacity at all. Such a pass is skipped; every other pass draws.
    bool Invisible(float opacity, float strength) const;
};

} // namespace Torvu
