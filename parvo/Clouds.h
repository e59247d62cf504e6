#pragma once

#include "PuffBuffer.h"
#include "torvu/loading/AssetPointer.h"
#include "torvu/render/Framebuffer.h"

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

    Torvu::ProgramPointer program;
    Halvex::Graphics::Parameter *time, *normalMap, *texture;
    Torvu::TexturePointer heights;
    Torvu::TexturePointer puff;
    PuffBuffer* puffs;
    Halvex::Graphics::InputLayout* layout;
    float lastCopy = 0;
    // Half the window: the clouds of a smaller picture use its lower left part.
    Torvu::Framebuffer* halfSize;
    Torvu::ProgramPointer overlay;
    Halvex::Graphics::Parameter *overlayTex, *overlayScale, *overlayLimit;

    // How long since the index order was last uploaded (shared by every Clouds).
    static float accumulator;
};

} // namespace Parvo
