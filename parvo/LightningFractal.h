#pragma once

#include "LightningNode.h"

namespace Parvo {

// A jagged bolt whose every segment is itself a jagged bolt, `depth` levels
// down to plain lines. Owns its children.
class LightningFractal : public LightningNode {
public:
    LightningFractal(Halvex::Utils::GeoStream* stream, int count, int depth);
    ~LightningFractal() override;
    void Jitter(float amount) override;
    void DrawBolt(float amplitude, float interval) override;

    LightningNode** children;
};

} // namespace Parvo
