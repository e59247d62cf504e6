#pragma once

#include "LightningNode.h"

namespace Parvo {

// The finest bolt: a jittered polyline drawn as a ribbon. The stream is shared.
class LightningLine : public LightningNode {
public:
    LightningLine(Halvex::Utils::GeoStream* stream, int count) : LightningNode(count), stream(stream) {}
    void DrawBolt(float amplitude, float interval) override;

    Halvex::Utils::GeoStream* stream;
};

} // namespace Parvo
