#pragma once

#include "torvu/loading/AssetPointer.h"
#include "halvex/render/GeoStream.h"
#include "halvex/utils/Ref.h"

namespace Parvo {

// The open sea: one huge quad at z = 0, waving and mirroring the sky.
// Owned by the bunkers layer, which also draws it in its depth pass.
class Water {
public:
    Water();
    Water(const Water&) = delete;
    Water& operator=(const Water&) = delete;
    void Draw();

    Halvex::Ref<Halvex::Utils::GeoStream> quad;
    Torvu::ProgramPointer program;
    Halvex::Graphics::Parameter *cameraPosition, *reflectionMap, *normalMap, *time;
    Torvu::ProgramPointer depth;
    Torvu::TexturePointer cube;
    Torvu::TexturePointer waves;
};

} // namespace Parvo
