#pragma once

#include "Lightning.h"
#include "torvu/loading/AssetPointer.h"
#include "torvu/render/Layer.h"

namespace Parvo {

// A cube of the chain: where it floats and how fast it spins (degrees per second).
struct CubeNode {
    float position[3];
    float speeds[3];
};

// Twenty cubes floating down a tunnel, bobbing and spinning, chained by
// lightning that switches on and off at random; a cube shakes while its
// bolts are on. The layout comes from a fixed seed: the same every run.
class CubeTree : public Torvu::Layer {
public:
    static const int cubeCount = 20;
    static const int boltsPerCube = 8;

    ~CubeTree() override;
    void Load() override;
    void Run(float time, float start, float end) override;

    Lightning* lightning = nullptr;
    Halvex::Utils::Array<CubeNode*> nodes;
    Halvex::Utils::Array<float> toggleTimes;
    Torvu::ScenePointer tunnel;
    Torvu::ScenePointer cube;
    // The bolts, owned here (the lightning array only lists them).
    Halvex::Utils::Array<LightningNode*> bolts;
};

} // namespace Parvo
