#pragma once

#include "torvu/loading/AssetPointer.h"
#include "torvu/render/Layer.h"

namespace Parvo {

// Liquid metal (an animated scene, looping) under a reflective, partly
// transparent glass bell; it also draws its depth for the depth of field.
class Rectifier : public Torvu::Layer {
public:
    void Load() override;
    void Run(float time, float start, float end) override;
    void RunCustom(float time, float start, float end) override;

    Torvu::ScenePointer mercury;
    Torvu::ScenePointer bell;
    Torvu::TexturePointer environment;
    Torvu::TexturePointer transparency;
    Torvu::ProgramPointer depth;
    Halvex::Graphics::Parameter* farZ = nullptr;
};

} // namespace Parvo
