#pragma once

#include "PuffBuffer.h"
#include "torvu/loading/AssetPointer.h"
#include "torvu/render/Framebuffer.h"
#include "halvex/render/GeoStream.h"
#include "halvex/utils/Matrix4.h"
#include "halvex/utils/Ref.h"

namespace Parvo {

// A field of soft cloud puffs over the sea. Its drawing order follows the
// camera about once a second. The puffs cover the sky several times over,
// so they are drawn at half the size of the picture they go into and laid
// over it in one pass: soft as they are, they look the same. Owned by the
// bunkers layer.
class Clouds {
public:
    static const int puffCount = 800;

    Clouds();
    ~Clouds();
    Clouds(const Clouds&) = delete;
    Clouds& operator=(const Clouds&) = delete;
    void Draw();
    // The rectangle (left, bottom, right, top in the projection's -1..1)
    // outside of which no puff leaves colour on a target width x height
    // pixels. False when no puff is in front of the eye.
    bool Cover(const Halvex::Utils::Matrix4& worldView, const Halvex::Utils::Matrix4& projection, int width,
               int height, float rectangle[4]) const;

    Torvu::ProgramPointer program;
    Halvex::Graphics::Parameter *time, *normalMap, *texture;
    Torvu::TexturePointer heights;
    Torvu::TexturePointer puff;
    PuffBuffer* puffs;
    Halvex::Ref<Halvex::Graphics::InputLayout> layout;
    float lastCopy = 0;
    // Half the window: the clouds of a smaller picture use its lower left part.
    Torvu::Framebuffer* halfSize;
    Torvu::ProgramPointer overlay;
    Halvex::Graphics::Parameter *overlayTex, *overlayScale, *overlayLimit;
    // The part of the screen quad the clouds are laid over, set each frame.
    Halvex::Ref<Halvex::Utils::GeoStream> cover;
    // How far from its centre the puff image has any coverage (1 is the
    // middle of its sides; the whole square until the image is read), and its
    // size in texels.
    float footprint = 1.4142136f;
    int puffTexels = 1;

    // How long since the index order was last uploaded (shared by every Clouds).
    static float accumulator;
};

} // namespace Parvo
