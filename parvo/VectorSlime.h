#pragma once

#include "torvu/loading/AssetPointer.h"
#include "torvu/render/Layer.h"

#include <vector>

namespace Parvo {

// A spiky ball whose spikes follow the script's rotation ("slimeRotation")
// with a lag that grows with their distance from the centre, at a rate of
// "slimeAmount": turned, it wobbles like slime. It also draws its depth for
// the depth-of-field filter.
class VectorSlime : public Torvu::Layer {
public:
    void Load() override;
    void Run(float time, float start, float end) override;
    void RunCustom(float time, float start, float end) override;

    Torvu::ScenePointer scene;
    float amount = 0;
    float target[3] = {0, 0, 0};
    Halvex::Utils::Assets::Geometry* geometry = nullptr;
    std::vector<float> lengths;
    std::vector<float> rest;
    std::vector<float> angles;
};

} // namespace Parvo
