#pragma once

#include "PuffBuffer.h"
#include "torvu/AssetPointer.h"

namespace Parvo {

// A field of soft cloud puffs over the sea. Its drawing order follows the
// camera about once a second. Owned by the bunkers layer.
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

    // How long since the index order was last uploaded (shared by every Clouds).
    static float accumulator;
};

} // namespace Parvo
