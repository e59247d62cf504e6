#pragma once

#include "Clouds.h"
#include "Horizon.h"
#include "Water.h"
#include "torvu/loading/AssetPointer.h"
#include "torvu/render/Layer.h"

namespace Parvo {

// Concrete bunkers standing in the open sea under a sky full of clouds, lit
// by a light that travels with the camera; it also draws its depth (the sea
// and the bunkers) for the depth of field.
class Bunkers : public Torvu::Layer {
public:
    ~Bunkers() override;
    void Load() override;
    void Run(float time, float start, float end) override;
    void RunCustom(float time, float start, float end) override;

    Torvu::ScenePointer scene;
    Torvu::ProgramPointer depth;
    Horizon* horizon = nullptr;
    Water* water = nullptr;
    Clouds* clouds = nullptr;
};

} // namespace Parvo
