#pragma once

#include "torvu/loading/AssetPointer.h"
#include "halvex/utils/Ref.h"

namespace Parvo {

// The sky box of the open sea: a cube drawn around the camera's eye, so it
// turns with the view but never comes nearer. Owned by the bunkers layer.
class Horizon {
public:
    Horizon();
    Horizon(const Horizon&) = delete;
    Horizon& operator=(const Horizon&) = delete;
    void Draw();

    Torvu::ProgramPointer program;
    Halvex::Graphics::Parameter *horizon, *time, *normalMap;
    Torvu::TexturePointer cube;
    Torvu::TexturePointer waves;
    Halvex::Ref<Halvex::Graphics::InputLayout> layout;
    Halvex::Ref<Halvex::Graphics::VertexBuffer> vertices;
    Halvex::Ref<Halvex::Graphics::IndexBuffer> indices;
};

} // namespace Parvo
