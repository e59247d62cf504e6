#pragma once

#include "SmokeParticleSystem.h"
#include "torvu/loading/AssetPointer.h"
#include "torvu/render/Framebuffer.h"
#include "torvu/render/Layer.h"

namespace Parvo {

// A run of pipes with two smoke plumes, rendered offscreen and shown through
// a heat haze that makes the picture shimmer.
class PipeFlyby : public Torvu::Layer {
public:
    ~PipeFlyby() override;
    void Load() override;
    void Run(float time, float start, float end) override;

    Torvu::ScenePointer scene;
    SmokeParticleSystem* smoke = nullptr;
    Torvu::ProgramPointer haze;
    Halvex::Graphics::Parameter *tex = nullptr, *cameraPosition = nullptr, *timeParameter = nullptr,
                                *pixelStep = nullptr, *scale = nullptr, *limit = nullptr;
    Torvu::Framebuffer* target = nullptr;
};

} // namespace Parvo
