#pragma once

#include "Lightning.h"
#include "torvu/loading/AssetPointer.h"
#include "torvu/render/Layer.h"

#include <vector>

namespace Parvo {

// A chrome sphere that bulges and ripples with the music's low bands inside
// a turning machine, with lightning from four of the machine's arms to the
// sphere's centre.
class BassMesh : public Torvu::Layer {
public:
    ~BassMesh() override;
    void Load() override;
    void Run(float time, float start, float end) override;

    Torvu::ScenePointer science;
    Torvu::ScenePointer sphere;
    Halvex::Utils::Assets::Geometry* geometry = nullptr;
    Halvex::Utils::SceneGraph::Node* arms[4] = {};
    std::vector<float> restPositions;
    std::vector<float> restNormals;
    std::vector<int32_t> indices;
    // Scratch for the displaced positions, made once.
    std::vector<float> positions;
    Torvu::TexturePointer chrome;
    Lightning* lightning = nullptr;
    Halvex::Utils::Array<LightningNode*> bolts;
};

} // namespace Parvo
