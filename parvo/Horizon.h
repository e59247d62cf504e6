#pragma once

#include "torvu/loading/AssetPointer.h"

namespace Parvo {

// The sky box of the open sea: a cube drawn around the camera's eye, so it
// turns with the view but never comes nearer. Owned by the bunkers layer.
class Horizon {
public:
    Horizon();
    ~Horizon();
    Horizon(const Horizon&) = delete;
    Horizon& operator=(const Horizon&) = delete;
    void Draw();

    Torvu::ProgramPointer program;
    Halvex::Graphics::Parameter *horizon, *time, *normalMap;
    Torvu::TexturePointer cube;
    Torvu::TexturePointer waves;
    Halvex::Graphics::InputLayout* layout;
    Halvex::Graphics::VertexBuffer* vertices;
    Halvex::Graphics::IndexBuffer* indices;
};

} // namespace Parvo
