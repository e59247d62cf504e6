#pragma once

#include "torvu/loading/AssetPointer.h"
#include "torvu/render/Billboards.h"

namespace Parvo {

// Two plumes of smoke from one set of 1000 particles: each particle rises,
// then spreads sideways as it thins out, and is shown twice - once in each
// plume, placed, turned and scaled differently. Owned by the pipe layer.
class SmokeParticleSystem : public Torvu::ParticleSystem {
public:
    static const int particleCount = 1000;

    SmokeParticleSystem();
    ~SmokeParticleSystem() override;
    void Update() override;
    void Draw() override;

    Halvex::Utils::Array<Torvu::Particle> particles;
    Torvu::Billboards* billboards;
    Torvu::TexturePointer texture;
};

} // namespace Parvo
