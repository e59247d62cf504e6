#pragma once

#include "LightningNode.h"

namespace Parvo {

// A straight beam between two points, wider than a bolt; it never jitters.
class LightningCore : public LightningNode {
public:
    explicit LightningCore(Halvex::Utils::GeoStream* stream) : LightningNode(2), stream(stream) {}
    void SetEndpoints(const Vec3& start, const Vec3& end) override { SetEndpointsOnly(start, end); }
    void SetEndpointsOnly(const Vec3& start, const Vec3& end) override;
    void Jitter(float) override {}
    void DrawBolt(float amplitude, float interval) override;

    Halvex::Utils::GeoStream* stream;
};

} // namespace Parvo
